/*
 * Pure functions without widget state. Each clamps negative sizes and seconds to zero first, so
 * any raw size from a resize is acceptable.
 */
#include "app/screens/game_layout.h"

#include <algorithm>

// For example 376 × 600 gives a = 360, b = 360, c = 120 and m = (600 - 480) / 2 = 60.
PortraitGameLayout portraitGameLayout(double width, double height) {
  const double w = std::max(0.0, width);
  const double h = std::max(0.0, height);
  const double a = std::max(0.0, w - 16);
  double b = std::min(a, 0.75 * h);
  double c = b / 3;
  if (c < 80) {
    // For example 376 × 300: b = 225 and c = 75, raised to 80; 305 > 300, so b becomes 220 and m
    // is 0.
    c = 80;
    if (b + 80 > h) b = h - 80;
  }
  b = std::max(0.0, std::min(b, a));
  c = std::min(c, h);  // a band lower than the keypad's minimum
  return {b, c, std::max(0.0, (h - b - c) / 2)};
}

LandscapeGameLayout landscapeGameLayout(double width, double height, bool withPanel) {
  const double h = std::max(0.0, height);
  // For example h = 300 with a panel: p = 66; at width 1000, A = 934, v = 300, k = max(100,
  // min(586, 210)) = 210.
  const double p = withPanel ? std::clamp(0.22 * h, 50.0, 90.0) : 0;
  const double area = std::max(0.0, width - p);
  double v = std::max(0.0, std::min(h, 0.55 * area));
  const double k = std::max(100.0, std::min(area - v - kGameHandleGap, 0.7 * v));
  if (v + k + kGameHandleGap > area) v = std::max(0.0, area - k - kGameHandleGap);
  return {p, v, k};
}

QString formatGameTime(int seconds) {
  const int s = std::max(0, seconds);
  const auto two = [](int value) { return QString::number(value).rightJustified(2, '0'); };
  const QString minutesAndSeconds = two(s % 3600 / 60) + ":" + two(s % 60);
  // For example 3661 gives 01:01:01.
  return s < 3600 ? minutesAndSeconds : two(s / 3600) + ":" + minutesAndSeconds;
}

int gameClockBoxWidth(int seconds) { return seconds < 3600 ? 44 : 76; }
