// The slideshow: the album games of one combination one page at a time, each
// as a large picture of its board. Swipes and the two arrows turn the pages
// (the game shown becomes its slot's exemplar); a tap opens the game: it is
// opened in the album session (app/models/album_session.h), which loads it
// into the shared PuzzleEngine, and the game screen opens over it, the board
// flying between the two pages. When the game screen closes, the session
// saves the game back with the board picture the game screen returned; the
// page then shows the saved state.
//
// The pages follow the album while the slideshow is on the page stack, also
// under a game screen: a game added to the slot by a page above (an import
// from the game screen) gets its page, a game deleted there loses its page,
// and the game on screen stays on screen wherever it moved in the list.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

#include "app/models/saved_game.h"
#include "app/puzzle/puzzle_types.h"
#include "app/screens/new_game_dialog.h"
#include "app/widgets/navigator.h"

class AppState;
class QLabel;
class QStackedWidget;
class QToolButton;
namespace detail { class PageView; }
class _NavArrow;

// The board's side and the empty gap below it on a page whose width is
// `width` and whose height below the top gap is `height`.
struct SlideBoardSize {
  double board;
  double gap;
};
SlideBoardSize slideBoardSize(double width, double height);

class SlideshowScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTopGap = 44;
  static constexpr int kPageTurnMs = 300;

  SlideshowScreen(AppState& state, SudokuMapType mapType, SudokuAdjType adjType,
                  SudokuDifficulty difficulty, int initialIndex, QWidget* parent = nullptr);

  SudokuMapType mapType() const { return mapType_; }
  SudokuAdjType adjType() const { return adjType_; }
  SudokuDifficulty difficulty() const { return difficulty_; }
  int initialIndex() const { return initialIndex_; }
  QString title() const;

  const std::vector<SavedGameRef>& games() const { return games_; }
  int currentIndex() const { return currentIndex_; }
  // "3 / 12"; empty while there are no games.
  QString counterText() const;
  bool isEmptyShown() const;
  bool isLeftArrowShown() const;
  bool isRightArrowShown() const;
  // The page widget of game `index` while it is laid out, else null.
  QWidget* pageWidget(int index) const;
  QToolButton* shareButton() const { return share_; }
  QToolButton* newGameButton() const { return newGame_; }
  AlbumAdder& adder() const { return *adder_; }
  // A game screen opened from here is still open.
  bool isGameOpen() const { return opened_ != nullptr; }

  void _activateGame(int index);
  void _warmAround(int index);
  void _syncGames();
  void _scrollToNew(const QString& uuid);
  void _nextPage();
  void _prevPage();
  void _addToAlbum();

 Q_SIGNALS:
  // The share icon was tapped on the page of `game`.
  void shareRequested(const SavedGameRef& game);
  // A tapped game is now the engine's current game: its game screen is to
  // open, the board tagged `heroTag`. `onClosed` gets the result the game
  // screen's route closes with (the board's PNG bytes, or none) and saves
  // the play back. While nothing is connected a tap opens nothing.
  void openGameRequested(const QString& heroTag, const RouteResult& onClosed);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _onPageChanged(int index);
  // Takes the slot's games afresh from the album when they changed, the
  // page of the game on screen kept in view.
  void _followAlbum();
  void _showState();
  void _placeArrows();
  void _savedBack(const SavedGameRef& game);
  // The album's game of that uuid; null when it has none.
  SavedGameRef _albumGame(const QString& uuid) const;

  AppState& state_;
  const SudokuMapType mapType_;
  const SudokuAdjType adjType_;
  const SudokuDifficulty difficulty_;
  const int initialIndex_;
  std::vector<SavedGameRef> games_;
  int currentIndex_;
  SavedGameRef opened_;  // the game open on a game screen opened from here
  QString openedUuid_;   // the game opened last from here: what its session reports is told here
  bool firstShown_ = false;
  AlbumAdder* adder_;
  QLabel* counter_;
  QToolButton* share_;
  QToolButton* newGame_;
  QIcon plusIcon_;
  QWidget* newGameSpinner_;
  QStackedWidget* body_;
  QWidget* empty_;
  QWidget* pagesArea_;
  detail::PageView* pageView_;
  _NavArrow* left_;
  _NavArrow* right_;
};
