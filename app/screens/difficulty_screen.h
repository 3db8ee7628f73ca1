// The difficulty screen: the ten levels of one kind of puzzle (a map type and
// a diagonal rule), Quickie first. Each row shows the thumbnail of the
// level's exemplar game, the number of saved games and a badge with the
// puzzles ready in the level's queue; a tap opens the game list of that
// combination. The rows follow both stores, so counts, badges and
// thumbnails change while games are added or deleted and while the workers
// fill the queues. The row tapped last stays highlighted.
//
// The row, its thumbnail and the queue badge are shared with the home
// screen's list of kinds.
#pragma once

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/models/saved_game.h"
#include "app/puzzle/puzzle_types.h"

class AppState;
class CachedThumbnail;
class QHBoxLayout;
class QScrollArea;

// "Square" or "Irregular", then " X" for the X rule.
QString kindLabel(SudokuMapType mapType, SudokuAdjType adjType);

// A game's picture from the thumbnail cache in a square with rounded corners;
// without a game, a placeholder square with a grid icon.
class _Thumbnail : public QWidget {
 public:
  static constexpr int kCornerRadius = 4;

  _Thumbnail(AppState& state, int side, QWidget* parent = nullptr);

  // The cache is read only once there is a game to show.
  void setGame(SavedGameRef game);
  const SavedGameRef& game() const { return game_; }
  // The cached picture's view while a game is shown, else null.
  CachedThumbnail* picture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppState& state_;
  SavedGameRef game_;
  CachedThumbnail* picture_ = nullptr;
};

// A pill with the puzzles ready in one queue: "generating…" while it is
// empty, else "<depth> ready".
class _QueueBadge : public QWidget {
 public:
  static constexpr int kCornerRadius = 12;

  explicit _QueueBadge(QWidget* parent = nullptr);

  void setDepth(int depth);
  int depth() const { return depth_; }
  QString text() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int depth_ = 0;
};

// One row of the home and difficulty lists: a thumbnail, a title over a
// subtitle, widgets at the end, the highlight of the row chosen last. A
// click (press and release inside) emits tapped().
class AlbumRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 72;

  AlbumRow(AppState& state, int thumbnailSide, QFont::Weight titleWeight, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  void setSelected(bool selected);
  void setGame(SavedGameRef game) { thumbnail_->setGame(std::move(game)); }
  // Adds a widget after the texts, at the row's end.
  void addTrailing(QWidget* widget);

  QString title() const { return title_->text(); }
  QString subtitle() const { return subtitle_->text(); }
  bool isSelected() const { return selected_; }
  _Thumbnail* thumbnail() const { return thumbnail_; }

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  _Thumbnail* thumbnail_;
  QLabel* title_;
  QLabel* subtitle_;
  QHBoxLayout* trailing_;
  bool selected_ = false;
  bool pressed_ = false;
  bool hovered_ = false;
};

// A white app-bar title that ends in "…" when the bar is too narrow for it.
class AppBarTitle : public QLabel {
 public:
  explicit AppBarTitle(const QString& text, QWidget* parent = nullptr);
  const QString& fullText() const { return fullText_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString fullText_;
};

// The scrolling column of rows under an app bar, 1 px dividers between them.
QScrollArea* makeAlbumList(const std::vector<AlbumRow*>& rows, QWidget* parent);
// A 24 px right chevron in the muted colour.
QLabel* makeChevron(QWidget* parent);
// Gives a page the page background.
void setPageBackground(QWidget* page);

class DifficultyScreen : public QWidget {
  Q_OBJECT

 public:
  DifficultyScreen(AppState& state, SudokuMapType mapType, SudokuAdjType adjType, QWidget* parent = nullptr);

  SudokuMapType mapType() const { return mapType_; }
  SudokuAdjType adjType() const { return adjType_; }
  // "Square Sudoku", "Irregular X Sudoku", ...
  QString title() const;
  // The ten level rows, Quickie first.
  const std::vector<AlbumRow*>& rows() const { return rows_; }
  _QueueBadge* badge(SudokuDifficulty difficulty) const { return badges_[code(difficulty)]; }
  std::optional<SudokuDifficulty> lastChosenLevel() const { return lastChosenLevel_; }

 Q_SIGNALS:
  // A level row was tapped (and marked): the game list of the combination
  // opens, with no game to bring into view.
  void gameListRequested(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty);

 private:
  void _rebuild();
  void _onLevelTapped(SudokuDifficulty difficulty);

  AppState& state_;
  const SudokuMapType mapType_;
  const SudokuAdjType adjType_;
  std::optional<SudokuDifficulty> lastChosenLevel_;
  std::vector<AlbumRow*> rows_;
  std::vector<_QueueBadge*> badges_;
};
