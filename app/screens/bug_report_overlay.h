// The bug-report overlay: wraps the navigator (with all its pages and
// dialogs) and floats a small red button over it. A tap on the button takes
// a screenshot and a thumbnail of the navigator, a reproduction record of
// the current game, and opens the report form over the whole window; a drag
// moves the button, which always stays inside the window. A dragged button
// keeps its place in pixels, but is never drawn over an area a page keeps
// clear of it (the game screen's board): after a resize, or when such a
// page comes, it stands at the nearest place beside the area instead.
//
// Only the wrapped child is ever captured: the button and the form are
// siblings above it and never appear in a screenshot.
#pragma once

#include <QByteArray>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/screens/bug_report_form.h"
#include "app/services/bug_report_sender.h"

class _BugButton;

// Renders `boundary` to PNG bytes. The pixel ratio is the window's device
// pixel ratio clamped to 1-3 (2 when it reports none); with `maxPx` it is
// lowered so that the longest side is at most maxPx pixels, but never below
// 0.1. None when there is nothing to capture or the encoding fails.
std::optional<QByteArray> captureWidgetPng(const QWidget* boundary, double windowPixelRatio,
                                           std::optional<int> maxPx = std::nullopt);

class BugReportOverlay : public QWidget {
  Q_OBJECT

 public:
  // The current game's reproduction record, none when no puzzle is loaded.
  using ReproSource = std::function<std::optional<QString>()>;

  static constexpr int kButtonSize = 48;
  static constexpr int kThumbnailMaxPx = 480;

  // Takes ownership of `child`.
  explicit BugReportOverlay(QWidget* child, QWidget* parent = nullptr);

  // While `area` is shown inside an overlay, a dragged button is not drawn
  // over it.
  static void keepButtonOff(QWidget* area);

  // The current game's bugRepro; without a source reports carry no repro.
  void setReproSource(ReproSource source) { reproSource_ = std::move(source); }
  // Where reports go; the build's settings unless a test says otherwise.
  void setSendSettings(BugReportSettings settings) { sendSettings_ = std::move(settings); }

  QWidget* child() const { return child_; }
  QWidget* bugButton() const;
  // The form while it is open, else null.
  _BugReportForm* form() const { return form_; }
  bool isOpen() const { return open_; }
  std::optional<QPointF> buttonPosition() const { return buttonPosition_; }
  const std::optional<QByteArray>& screenshot() const { return screenshot_; }
  const std::optional<QByteArray>& thumbnail() const { return thumbnail_; }
  const std::optional<QString>& repro() const { return repro_; }

  // Captures and opens the form; ignored while opening or open.
  void _openReport();
  // A PNG of the capture boundary at the window's pixel ratio, or scaled
  // to `maxPx` on its longest side.
  std::optional<QByteArray> _capture(std::optional<int> maxPx = std::nullopt) const;
  void _closeReport();

 Q_SIGNALS:
  void changed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void dragButton(QPointF delta);
  QPointF defaultButtonPosition() const;
  void layOut();
  // Lays out on the next turn of the event loop, once the pages moved.
  void layOutSoon();
  // Where the button's circle is drawn for the place wanted.
  QPointF placeOf(QPointF wanted) const;
  friend class _KeepOffWatcher;

  QWidget* boundary_;
  QWidget* child_;
  _BugButton* button_;
  QPointer<_BugReportForm> form_;
  ReproSource reproSource_;
  BugReportSettings sendSettings_ = BugReportSettings::fromBuild();

  std::optional<QPointF> buttonPosition_;
  bool layOutPending_ = false;
  bool opening_ = false;
  bool open_ = false;
  std::optional<QByteArray> screenshot_;
  std::optional<QByteArray> thumbnail_;
  std::optional<QString> repro_;
};
