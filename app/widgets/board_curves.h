// The two motion curves of the board and its keys: the cell flip eases in
// and out, the keypad's snap to a side eases out.
#pragma once

#include <QEasingCurve>
#include <QPointF>

inline const QEasingCurve& boardEaseInOut() {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
  }();
  return curve;
}

inline const QEasingCurve& boardEaseOut() {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
  }();
  return curve;
}
