// The game screen's arithmetic: where the board, the keypad and the side
// panel go in a tall or a wide window, and how the clock reads. Kept apart
// from the widgets so that the formulas can be checked by themselves.
//
// Portrait (the area below the 44-px band, W x H): a := W - 16,
// b := min(a, 0.75 H), c := b / 3; a keypad below 80 px is raised to 80 and
// the board shrinks to H - 80 when the two no longer fit; b := min(b, a);
// the board-and-keypad column is centred, m above and below it.
// Landscape (the safe area, W x H): a side panel p := clamp(0.22 H, 50, 90)
// when the timer or the progress is shown; A := W - p; v := min(H, 0.55 A);
// k := clamp(A - v - 48, 100, 0.7 v); v shrinks when v + k + 48 would not fit.
// Every result stays within its bounds at any size: sizes never go below 0
// and a keypad bound that cannot hold (a board under about 143 px) keeps the
// keypad at 100 px.
#pragma once

#include <QString>

struct PortraitGameLayout {
  double board = 0;   // b: the board's side and the column's width
  double keypad = 0;  // c: the keypad's height
  double margin = 0;  // m: above the column (and below it)
};

struct LandscapeGameLayout {
  double panel = 0;   // p: the side panel's width, 0 without a panel
  double board = 0;   // v: the board's side and the play block's height
  double keypad = 0;  // k: the landscape keypad's width
  double playWidth() const { return board + keypad + 48; }
};

inline constexpr int kGameTopBandHeight = 44;
inline constexpr int kGameHandleGap = 48;

PortraitGameLayout portraitGameLayout(double width, double height);
LandscapeGameLayout landscapeGameLayout(double width, double height, bool withPanel);

// mm:ss below one hour, hh:mm:ss from then on (the hours grow beyond two
// digits): 0 -> 00:00, 3599 -> 59:59, 3600 -> 01:00:00.
QString formatGameTime(int seconds);
// The portrait clock's box: 44 px below one hour, 76 px from then on.
int gameClockBoxWidth(int seconds);
