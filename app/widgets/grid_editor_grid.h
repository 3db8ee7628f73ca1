// The grid editor's board: the 81 clues on their regions, drawn as the
// square that fits the widget less a 12-point margin. A press on a cell
// reports the cell; while regions are painted, every cell a drag enters is
// reported too, so a drag paints each cell it crosses.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

// What the board shows.
struct GridEditorPicture {
  std::vector<int> clues;     // 81 digits, 0 for an empty cell
  std::vector<int> groupMap;  // 81 regions 0-8, -1 for a cell without one
  std::optional<std::vector<int>> colors;  // the nine regions' colour indexes; none for a square puzzle
  int selectedCell = -1;
  int colorRegion = -1;  // the region chosen for recolouring, -1 for none
  bool isX = false;

  bool operator==(const GridEditorPicture&) const = default;
};

// Draws the board into a square of side `side` at the painter's origin:
// cell fills (white on a square puzzle, the region colours on an irregular
// one), the selection, the diagonal bands of an X puzzle, thin cell lines,
// thick box or region borders, and the clues.
void paintEditGrid(QPainter& painter, double side, const GridEditorPicture& picture);

class _GridBody : public QWidget {
 public:
  static constexpr int kMargin = 12;

  explicit _GridBody(QWidget* parent = nullptr);

  // Repaints only when the picture differs from the one shown.
  void setPicture(const GridEditorPicture& picture);
  const GridEditorPicture& picture() const { return picture_; }
  // Called with the cell under a press.
  void setOnTap(std::function<void(int)> onTap) { onTap_ = std::move(onTap); }
  // Called with the cell under the pointer whenever a drag enters a cell;
  // empty outside regions mode.
  void setOnPaint(std::function<void(int)> onPaint) { onPaint_ = std::move(onPaint); }

  // The board's square in widget coordinates.
  QRect gridRect() const;
  // The cell at a widget position, clamped to the board.
  int cellAt(const QPointF& position) const;

  QSize sizeHint() const override { return QSize(360, 360); }
  QSize minimumSizeHint() const override { return QSize(9 * 16 + 2 * kMargin, 9 * 16 + 2 * kMargin); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  GridEditorPicture picture_;
  std::function<void(int)> onTap_;
  std::function<void(int)> onPaint_;
  int dragCell_ = -1;  // the cell the pointer is in while the button is down
};
