// New album games for the game list and the slideshow. By default a game is
// the front puzzle of its combination's queue, waited for while the queue is
// empty; with manual generation on, the new-game dialog lets the user pick a
// level, the groups and the X rule and generates a puzzle on demand. Either
// way the puzzle becomes the current game of the shared PuzzleEngine, is saved
// as a new album game under a new uuid, becomes the exemplar of its
// combination and is brought into view by the screen that asked for it.
//
// Also here what both album screens share: the slot's title, app-bar icons,
// the empty view and the small spinner of busy buttons.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/models/puzzle_queue_entry.h"
#include "app/models/saved_game.h"
#include "app/puzzle/puzzle_types.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/segmented_control.h"

class AppSettings;
class AppState;
class PuzzleEngine;
class PuzzleQueueStore;
class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;
class QPushButton;
class QToolButton;
class SavedGameStore;
class ThumbnailCache;

// "Square" or "Irregular", " X" for the X rule, " — " and the level's label.
QString albumSlotTitle(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty);

// The album games of one slot, in album order.
std::vector<SavedGameRef> slotGames(const SavedGameStore& album, SudokuMapType mapType, SudokuAdjType adjType,
                                    SudokuDifficulty difficulty);

// The app bar of an album page, added at the top of `column`: a back button
// that closes `page`, then `title`. Actions go on the returned row.
QHBoxLayout* addAlbumAppBar(QWidget* page, QVBoxLayout* column, const QString& title);

// What an album slot without games shows, centred: a large grid icon, "No
// games yet" and "Tap + to start one".
QWidget* makeEmptyAlbumView(QWidget* parent);

// A small turning arc: the progress indicator of busy buttons and app bars.
// It turns only while visible.
class BusySpinner : public QWidget {
 public:
  explicit BusySpinner(QColor color, int side = 20, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QColor color_;
  QTimer turn_;
  int angle_ = 0;
};

// Takes the combination's front queue entry at once when there is one.
// Otherwise calls waiting(true), then every 500 ms asks the queue store to
// generate for the combination and looks again, until an entry arrives or
// isMounted() turns false; then waiting(false). `done` gets the entry, or
// none when the caller went away (or the store did).
void dequeueWithWait(PuzzleQueueStore& queues, SudokuMapType mapType, SudokuAdjType adjType,
                     SudokuDifficulty difficulty, std::function<bool()> isMounted, std::function<void(bool)> waiting,
                     std::function<void(std::optional<PuzzleQueueEntry>)> done);

// Loads the entry's puzzle into the engine as a fresh game and returns it as
// a new album game under `uuid`. An entry whose bytes the bridge refuses
// leaves the engine as it was and gives null.
SavedGameRef savedGameFromEntry(const PuzzleQueueEntry& entry, PuzzleEngine& engine, const QString& uuid);
// The engine's current puzzle as a new album game under `uuid`, or null when
// the engine holds none.
SavedGameRef savedGameFromEngine(const PuzzleEngine& engine, const QString& uuid);

// The new-game dialog. Its route closes with true when a puzzle was generated
// and is now the engine's current game, false when the user cancelled or the
// generation failed; a tap outside closes it without a result and leaves a
// running generation alone.
class NewGameDialog : public OverlayDialog {
  Q_OBJECT

 public:
  explicit NewGameDialog(PuzzleEngine& engine, QWidget* parent = nullptr);

  SudokuDifficulty difficulty() const { return difficulty_; }
  SudokuMapType mapType() const { return mapType_; }
  SudokuAdjType adjType() const { return adjType_; }
  bool isGenerating() const { return generating_; }

  QAbstractButton* chip(SudokuDifficulty difficulty) const { return chips_[code(difficulty)]; }
  QAbstractButton* mapTypePart(SudokuMapType mapType) const { return parts_->segment(code(mapType)); }
  QCheckBox* xRuleBox() const { return xRule_; }
  QPushButton* generateButton() const { return generate_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  void _showChoices();
  void _cancel();
  void _startGame();

  QPointer<PuzzleEngine> engine_;
  SudokuDifficulty difficulty_;
  SudokuMapType mapType_;
  SudokuAdjType adjType_;
  bool generating_ = false;
  std::vector<QAbstractButton*> chips_;
  SegmentedControl* parts_;
  QCheckBox* xRule_;
  QPushButton* cancel_;
  QPushButton* generate_;
  BusySpinner* spinner_;
};

// Shows the new-game dialog for `engine` in the navigator of `context`;
// `onResult` gets true only for a puzzle made and adopted. Null without a
// navigator.
NewGameDialog* showNewGameDialog(QWidget* context, PuzzleEngine& engine, std::function<void(bool)> onResult);

// The "New game" action of one screen and its two flags: busy while an add
// runs, waiting while it waits for a queued puzzle. It lives as a child of
// its screen; whatever arrives after the screen has gone is not saved.
class AlbumAdder : public QObject {
  Q_OBJECT

 public:
  // `bringIntoView` gets the uuid of a game just added and made exemplar.
  AlbumAdder(QWidget* screen, AppState& state, SudokuMapType mapType, SudokuAdjType adjType,
             SudokuDifficulty difficulty, std::function<void(const QString& uuid)> bringIntoView);

  bool busy() const { return busy_; }
  bool waiting() const { return waiting_; }

  // Does nothing while an add runs. Manual generation (as the settings hold
  // it) opens the dialog, otherwise the puzzle comes from the queue.
  void add();

 Q_SIGNALS:
  void busyChanged();
  void waitingChanged();

 private:
  void _addFromQueue();
  void _addManual();
  // Saves the game; once its file is written, makes it the exemplar of its
  // own combination and brings it into view; a failed save is shown in the
  // snack bar. The add ends with the save's outcome.
  void _adopt(const SavedGameRef& game);
  void _finish();
  void _setWaiting(bool waiting);

  QPointer<QWidget> screen_;
  SavedGameStore& savedGames_;
  PuzzleEngine& engine_;
  PuzzleQueueStore& queues_;
  AppSettings& settings_;
  const SudokuMapType mapType_;
  const SudokuAdjType adjType_;
  const SudokuDifficulty difficulty_;
  std::function<void(const QString& uuid)> bringIntoView_;
  bool busy_ = false;
  bool waiting_ = false;
};
