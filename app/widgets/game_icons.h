// The line icons of the game screen's app bar and of the hint card, drawn
// with QPainter in one colour on a 24-px grid (and at twice the pixels for
// sharp edges on dense screens).
#pragma once

#include <QColor>
#include <QIcon>

class QToolButton;
class QWidget;

enum class GameIcon {
  back,         // arrow to the left
  paste,        // a clipboard: "Import puzzle"
  help,         // a question mark in a ring
  settings,     // a gear
  album,        // a bulleted list
  close,        // a cross
  play,         // a triangle pointing right
  pause,        // two bars
  skipBack,     // a bar and a triangle pointing left
  skipForward,  // a triangle pointing right and a bar
  grid,         // a 4 x 4 grid (the empty game)
};

QIcon makeGameIcon(GameIcon icon, QColor color, int size = 24);

// A flat icon button with a tooltip.
QToolButton* makeGameIconButton(GameIcon icon, QColor color, const QString& tooltip, QWidget* parent, int size = 24);
// The same flat button around an icon drawn elsewhere.
QToolButton* makeIconButton(const QIcon& icon, const QString& tooltip, QWidget* parent, int size = 24);
