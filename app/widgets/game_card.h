// One tile of the game list: the game's picture from the thumbnail cache,
// clipped to a rounded card, with a badge of the cells still to solve (an
// orange check mark once solved) at the top right, a badge of where an
// imported game came from at the top left, and a blue frame when the game is
// its slot's exemplar. A click is a tap; holding the button for 500 ms, or a
// secondary click, is a long press.
//
// Cards are reused: the list gives a card another game as it scrolls.
#pragma once

#include <QTimer>
#include <QWidget>

#include "app/models/saved_game.h"

class CachedThumbnail;
class ThumbnailCache;

class GameCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCornerRadius = 12;
  static constexpr int kLongPressMs = 500;
  static constexpr int kBadgeSize = 22;
  static constexpr int kBadgeInset = 4;
  static constexpr int kFrameWidth = 3;

  explicit GameCard(ThumbnailCache& cache, QWidget* parent = nullptr);

  void setGame(SavedGameRef game, bool exemplar);
  const SavedGameRef& game() const { return game_; }
  bool isExemplar() const { return exemplar_; }
  CachedThumbnail* thumbnail() const { return thumbnail_; }

  // A solved game, or one with no cell left, shows the check mark.
  static bool showsCheckMark(const SavedGame& game) { return game.userHasWon() || game.distance() == 0; }
  // Whether a game of this origin shows an origin badge.
  static bool hasOriginBadge(const SavedGame& game);

 Q_SIGNALS:
  void tapped();
  void longPressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ThumbnailCache& cache_;
  SavedGameRef game_;
  bool exemplar_ = false;
  CachedThumbnail* thumbnail_ = nullptr;
  QWidget* decor_;  // badges and frame, above the picture
  QTimer longPress_;
  bool pressed_ = false;
};
