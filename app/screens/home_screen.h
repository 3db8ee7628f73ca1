// The home screen: the first page, at the bottom of the page stack for the
// whole run. It lists the four kinds of puzzle, each with the thumbnail of
// its exemplar game, the number of saved games and the number of queued
// puzzles ready; a tap opens the kind's difficulty screen. The app bar
// leads to the import screen and the settings. The rows follow the album and
// the queues, so counts and thumbnails fill in while the stores load. A
// row shows no count of games until the start-up can no longer raise it from
// nothing: before the seeding has handed its games to the album, a kind with
// no game shows an empty line, since on a first start every kind is about to
// get its starter games; a kind with games shows them as soon as they are
// counted.
//
// After its first frame the home screen runs the rest of the start-up:
// the album loads, then the queues (topped up from the stock image), then
// the queue workers start, then every combination without an album game gets
// up to two games from its queue. A step that fails is logged and the
// start-up goes on: an album that cannot be read still leaves the queues
// loaded and the workers filling them, so a new game never waits in vain;
// only the seeding is left out then, since it must know the album. A game
// file the album load skips for its size is told in the snack bar.
#pragma once

#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "app/puzzle/puzzle_types.h"

class AlbumRow;
class AppState;
class QLabel;

class HomeScreen : public QWidget {
  Q_OBJECT

 public:
  struct Kind {
    const char* label;
    SudokuMapType mapType;
    SudokuAdjType adjType;
  };
  // The four kinds in display order.
  static const std::array<Kind, 4> kKinds;

  explicit HomeScreen(AppState& state, QWidget* parent = nullptr);

  // The kind rows, in the order of kKinds.
  const std::vector<AlbumRow*>& rows() const { return rows_; }
  // The ready text at the end of a kind row (empty and hidden when none is
  // ready).
  QLabel* readyLabel(int row) const { return readyLabels_[row]; }
  std::optional<std::pair<SudokuMapType, SudokuAdjType>> lastChosenKind() const { return lastChosenKind_; }
  bool hasDrawnFirstFrame() const { return firstFrameDrawn_; }
  bool isStartUpDone() const { return startUpDone_; }
  // The start-up has come past the seeding: a kind's count of none is then
  // what the album holds, no longer a count the start-up is about to raise.
  bool areCountsSettled() const { return countsSettled_; }

  // What the snack bar says of game files the album load skipped for their
  // size, or as they do not read as games: each file named, up to
  // kTooLargeNamesShown of them.
  static constexpr int kTooLargeNamesShown = 2;
  static constexpr int kTooLargeMessageMs = 8000;
  static QString tooLargeText(const QStringList& fileNames);
  static QString unreadableText(const QStringList& fileNames);

 Q_SIGNALS:
  // The import icon or the gear was tapped.
  void importRequested();
  void settingsRequested();
  // A kind row was tapped (and marked): the levels of that kind open.
  void levelsRequested(SudokuMapType mapType, SudokuAdjType adjType);
  // The first frame has been drawn; the start-up follows.
  void firstFrameDrawn();
  // The start-up after the first frame has run all its steps.
  void startUpDone();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void _rebuild();
  void _onKindTapped(const Kind& kind);
  void _tellSkipped(const QString& text);
  void _startUp();
  void _afterAlbumLoad(bool albumLoaded);
  void _afterQueueLoad(bool albumLoaded);
  void _settleCounts();
  void _endStartUp();

  AppState& state_;
  std::optional<std::pair<SudokuMapType, SudokuAdjType>> lastChosenKind_;
  std::vector<AlbumRow*> rows_;
  std::vector<QLabel*> readyLabels_;
  bool firstFrameDrawn_ = false;
  bool startUpDone_ = false;
  bool countsSettled_ = false;
};
