// The application's one set of line icons, drawn with QPainter in one colour.
// Most are drawn on a 24-unit square (a few on 18 or 16 units, where that is
// the size they are shown at) and scaled to the size asked for; icon pixmaps
// are drawn at twice the pixels for sharp edges on dense screens. A few signs
// that grow their strokes with their box (the blocked sign, the grid frame,
// the grid tiles) are drawn straight into the box.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;
class QToolButton;
class QWidget;

enum class LineIcon {
  back,                // arrow to the left
  chevron,             // a chevron pointing right
  close,               // a cross
  help,                // a question mark in a ring
  helpLetter,          // a ring around a bold "?" letter (the pages with a back bar)
  paste,               // a clipboard with two lines: "Import puzzle"
  clipboard,           // a clipboard, empty
  settings,            // a stroked gear
  gear,                // a filled gear of eight teeth with a hole
  album,               // a bulleted list
  play,                // a triangle pointing right
  pause,               // two bars
  skipBack,            // a bar and a triangle pointing left
  skipForward,         // a triangle pointing right and a bar
  plus,                // a plus
  arrowIntoTray,       // an arrow down into a tray, the home screen's import
  arrowIntoSmallTray,  // the same a size smaller, the album's import
  qrCode,              // three finder squares and four dots
  qrScanner,           // corner brackets around a code
  imageSearch,         // a picture with a magnifier
  question,            // a question mark in a ring, its hook a little higher
  info,                // an "i" in a ring
  blocked,             // a ring struck from bottom left to top right
  addToAlbum,          // a page over a stack, with a plus
  addToAlbumSmall,     // the same on an 18-unit square, thinner
  noCamera,            // a camera struck through
  copy,                // two sheets, the front one filled with the page colour
  rotateLeft,          // three quarters of a turn, arrow to the left
  rotateRight,         // the same mirrored
  scanner,             // four corner brackets around a line
  digits,              // a dial pad of nine dots (16 units)
  regions,             // a jagged region (16 units)
  colors,              // a painter's palette (16 units)
  gridFour,            // a 4 x 4 grid (the empty game)
  gridNine,            // a 3 x 3 grid in a square frame
  gridFrame,           // a 3 x 3 grid in a rounded frame, square ends (drawn in its box)
  gridTiles,           // 3 x 3 rounded tiles, filled (drawn in its box)
  blockedSign,         // a ring struck from top left to bottom right (drawn in its box)
};

// How strokes end and meet: round, or square with mitred corners (the app
// bars of the help viewer and of the pages with a back bar).
enum class LineEnds { round, square };

// Paints `icon` filling `box` (a square) in `color`, with the painter's
// render hints.
void paintLineIcon(QPainter& painter, LineIcon icon, const QRectF& box, const QColor& color,
                   LineEnds ends = LineEnds::round);

// `icon` as a pixmap `size` px wide, at a device pixel ratio of two.
QPixmap makeLineIconPixmap(LineIcon icon, const QColor& color, int size = 24, LineEnds ends = LineEnds::round);
QIcon makeLineIcon(LineIcon icon, const QColor& color, int size = 24, LineEnds ends = LineEnds::round);

// A flat icon button with a tooltip.
QToolButton* makeLineIconButton(LineIcon icon, const QColor& color, const QString& tooltip, QWidget* parent,
                                int size = 24, LineEnds ends = LineEnds::round);
// The same flat button around an icon drawn elsewhere.
QToolButton* makeIconButton(const QIcon& icon, const QString& tooltip, QWidget* parent, int size = 24);
