// The album session on its own: what the slideshow's tests cannot reach
// through the screen. A game the bridge refuses opens nothing and leaves the
// game already open alone; opening a game while a puzzle that replaced the
// opened one is in play keeps that puzzle as an album game of its own; and
// a save-back that cannot be written says so and saves nothing.
#include "app/models/album_session.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"

using namespace kivara::test;

namespace {

class Session : public testing::Test {
 protected:
  ~Session() override { engine_.dispose(); }

  SavedGameRef addGame(SudokuDifficulty level) {
    const SavedGameRef game = makeGame({.difficulty = level});
    EXPECT_EQ(album_.save(game), std::nullopt);
    return game;
  }
  // Answers the first `count` empty cells of the square fixture board.
  void play(int count) {
    for (int cell = 0, placed = 0; cell < 81 && placed < count; ++cell)
      if (kSquarePuzzle[cell] == 0 && engine_.cell(cell)->userAnswer == 0) {
        engine_.setUserAnswer(cell, kSquareSolution[cell]);
        ++placed;
      }
  }
  SavedGameRef albumGame(const QString& uuid) const {
    for (const SavedGameRef& game : album_.games())
      if (game->uuid() == uuid) return game;
    return nullptr;
  }

  GamesFolder folder_;
  SavedGameStore album_;
  ThumbnailCache thumbnails_;
  PuzzleEngine engine_;
  AlbumSession session_{engine_, album_, thumbnails_};
};

TEST_F(Session, AGameTheBridgeRefusesOpensNothing) {
  const SavedGameRef opened = addGame(SudokuDifficulty::hard);
  ASSERT_EQ(session_.open(opened), std::nullopt);
  play(1);
  const PuzzleFFI* handle = engine_.ffi();
  QByteArray damaged = opened->puzzleBytes();
  writeInt(damaged, 7 * 64 + 52, 12);  // an answer digit 12
  const SavedGameRef refused = makeGame({.difficulty = SudokuDifficulty::easy, .bytes = damaged});

  const std::optional<QString> failure = session_.open(refused);
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->startsWith("Could not open the game: ")) << failure->toStdString();
  EXPECT_EQ(engine_.ffi(), handle);
  EXPECT_EQ(engine_.difficulty(), SudokuDifficulty::hard);
  EXPECT_EQ(session_.openedGame(), opened);
  EXPECT_EQ(albumGame(opened->uuid())->distance(), 51) << "nothing was saved";
  const SavedGameRef saved = session_.leave(std::nullopt);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->uuid(), opened->uuid());
  EXPECT_EQ(saved->distance(), 50);
  EXPECT_FALSE(session_.isOpen());
}

TEST_F(Session, OpeningAGameKeepsThePuzzleThatReplacedTheOpenedOne) {
  const SavedGameRef first = addGame(SudokuDifficulty::hard);
  const SavedGameRef second = addGame(SudokuDifficulty::hard);
  ASSERT_EQ(session_.open(first), std::nullopt);
  play(2);
  // A puzzle from a queue replaces the opened game in the engine.
  engine_.loadSavedGame(squareBoard()->snapshotBytes(), SudokuMapType::square, SudokuAdjType::normal,
                        SudokuDifficulty::easy, {0, 1, 0, 1, 0, 1, 0, 1, 0}, {});
  EXPECT_EQ(albumGame(first->uuid())->distance(), 49);
  EXPECT_EQ(albumGame(first->uuid())->difficulty(), SudokuDifficulty::hard);
  play(1);
  const SavedGameRef replacement = session_.gameInPlay();
  ASSERT_NE(replacement, nullptr);

  ASSERT_EQ(session_.open(second), std::nullopt);
  ASSERT_EQ(album_.games().size(), 3u);
  const SavedGameRef kept = albumGame(replacement->uuid());
  ASSERT_NE(kept, nullptr) << "the replacing puzzle is an album game";
  EXPECT_EQ(kept->difficulty(), SudokuDifficulty::easy);
  EXPECT_EQ(kept->distance(), 50);
  EXPECT_FALSE(kept->origin().has_value());
  EXPECT_EQ(session_.openedGame(), second);
  play(3);
  const SavedGameRef saved = session_.leave(std::nullopt);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->uuid(), second->uuid());
  EXPECT_EQ(albumGame(second->uuid())->distance(), 48);
  EXPECT_EQ(album_.games().size(), 3u);
}

// Returns once the wall clock reads later than `time`.
void waitUntilTheClockPasses(const QDateTime& time) {
  while (QDateTime::currentDateTime() <= time) QTest::qWait(1);
}

TEST_F(Session, APuzzleThatReplacedTheOpenedGameIsCreatedWhenFirstSaved) {
  const SavedGameRef opened = addGame(SudokuDifficulty::hard);
  ASSERT_EQ(session_.open(opened), std::nullopt);
  const QDateTime openedAt = QDateTime::currentDateTime();
  engine_.loadSavedGame(squareBoard()->snapshotBytes(), SudokuMapType::square, SudokuAdjType::normal,
                        SudokuDifficulty::easy, {0, 1, 0, 1, 0, 1, 0, 1, 0}, {});
  play(1);
  // A puzzle imported meanwhile.
  waitUntilTheClockPasses(openedAt);
  const SavedGameRef imported =
      makeGame({.created = QDateTime::currentDateTime(), .difficulty = SudokuDifficulty::easy});
  ASSERT_EQ(album_.save(imported), std::nullopt);
  waitUntilTheClockPasses(imported->created());

  const QDateTime beforeFirstSave = QDateTime::currentDateTime();
  const SavedGameRef first = session_.gameInPlay();  // as the autosave takes it
  const QDateTime afterFirstSave = QDateTime::currentDateTime();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->uuid(), opened->uuid());
  EXPECT_TRUE(first->created() >= beforeFirstSave && first->created() <= afterFirstSave)
      << "created " << first->created().toString(Qt::ISODateWithMs).toStdString() << ", saved between "
      << beforeFirstSave.toString(Qt::ISODateWithMs).toStdString() << " and "
      << afterFirstSave.toString(Qt::ISODateWithMs).toStdString();
  waitUntilTheClockPasses(afterFirstSave);
  const SavedGameRef saved = session_.leave(std::nullopt);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->uuid(), first->uuid());
  EXPECT_EQ(saved->created(), first->created()) << "a later save keeps the creation time";

  // The next start lists it above the puzzle imported before it was saved.
  SavedGameStore restarted;
  ASSERT_TRUE(waitFor(restarted.load()));
  std::vector<std::string> order;
  for (const SavedGameRef& game : restarted.games()) order.push_back(game->uuid().toStdString());
  EXPECT_EQ(order, (std::vector<std::string>{saved->uuid().toStdString(), imported->uuid().toStdString(),
                                             opened->uuid().toStdString()}));
}

TEST_F(Session, ASaveBackThatCannotBeWrittenSaysSo) {
  const SavedGameRef opened = addGame(SudokuDifficulty::hard);
  ASSERT_EQ(session_.open(opened), std::nullopt);
  play(1);
  // A file in the place of the games folder: no game can be written.
  const QString blocked = folder_.path() + "/blocked";
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  folder_.pointAt(blocked);
  QSignalSpy failures(&session_, &AlbumSession::saveFailed);

  EXPECT_EQ(session_.leave(QByteArray("png")), nullptr);
  ASSERT_EQ(failures.count(), 2);
  EXPECT_TRUE(failures[0][0].toString().startsWith("Could not save the board picture: "));
  EXPECT_TRUE(failures[1][0].toString().startsWith("Could not save the game: "));
  EXPECT_FALSE(session_.isOpen());
  EXPECT_EQ(albumGame(opened->uuid())->distance(), 51);
}

}  // namespace
