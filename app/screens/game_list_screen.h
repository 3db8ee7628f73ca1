// The game list: the album games of one combination (map type, diagonal rule,
// level) as a grid of game cards, in album order. A tap opens the slideshow at
// that game, a long press offers to delete it, "New game" adds one (from the
// queue or the new-game dialog), and the import icon opens the import screen.
// The list follows the album: every change rebuilds it.
//
// Only the cards of the rows in view exist; scrolling hands them other games,
// so a slot of hundreds of games costs no more than a screenful.
#pragma once

#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/models/saved_game.h"
#include "app/puzzle/puzzle_types.h"
#include "app/screens/new_game_dialog.h"

class AppState;
class GameCard;
class QLabel;
class QScrollBar;
class QStackedWidget;
class QToolButton;
namespace detail { class GameGrid; }

class GameListScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMargin = 16;
  static constexpr int kGap = 12;
  static constexpr int kNominalTile = 200;
  static constexpr int kRevealMs = 300;

  // Columns: the inner width over the nominal tile and its gap, rounded up
  // (at least 1); tiles share what is left after the gaps.
  struct Geometry {
    int columns;
    double tileSide;
  };
  static Geometry gridGeometry(int innerWidth);

  GameListScreen(AppState& state, SudokuMapType mapType, SudokuAdjType adjType,
                 SudokuDifficulty difficulty, std::optional<QString> revealUuid = std::nullopt,
                 QWidget* parent = nullptr);

  SudokuMapType mapType() const { return mapType_; }
  SudokuAdjType adjType() const { return adjType_; }
  SudokuDifficulty difficulty() const { return difficulty_; }
  const std::optional<QString>& revealUuid() const { return revealUuid_; }
  QString title() const;

  // The slot's games as last built.
  const std::vector<SavedGameRef>& games() const { return games_; }
  bool isEmptyShown() const;
  bool isWaitingShown() const;
  // The cards that exist now (the rows in view), in game order.
  std::vector<GameCard*> cards() const;
  QScrollBar* scrollBar() const;
  QToolButton* newGameButton() const { return newGame_; }
  QToolButton* importButton() const { return import_; }
  AlbumAdder& adder() const { return *adder_; }

  // Scrolls the game with this uuid fully into view after the next frame,
  // animated; nothing for a game not in the slot or already in view.
  void _ensureVisible(const QString& uuid);
  void _onAdd();
  void _openSlideshow(int index);
  void _deleteGame(const QString& uuid);

 Q_SIGNALS:
  // The import icon was tapped.
  void importRequested();
  // A card was tapped: the slideshow of the slot opens at game `index`,
  // which is now the slot's exemplar.
  void slideshowRequested(int index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void _rebuild();
  void _showBar();
  void _reveal(const QString& uuid);
  std::vector<SavedGameRef> _slotGames() const;

  AppState& state_;
  const SudokuMapType mapType_;
  const SudokuAdjType adjType_;
  const SudokuDifficulty difficulty_;
  const std::optional<QString> revealUuid_;
  AlbumAdder* adder_;
  std::vector<SavedGameRef> games_;
  QToolButton* import_;
  QToolButton* newGame_;
  QWidget* barSpinner_;
  QStackedWidget* body_;
  QWidget* empty_;
  detail::GameGrid* grid_;
  QWidget* waitingCard_;
  std::optional<QString> pendingReveal_;
  bool firstShown_ = false;
};
