// The autosave of the open game through its session, with the store's file
// writer replaced: a slow disk never lets the file fall far behind the play,
// and a write that fails is told once and retried until the play is on disk.
#include "app/models/game_autosave.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "app/models/album_session.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/support/wait_for.h"

using namespace kivara::test;

namespace {

constexpr int kRetryMs = GameFiles::Limits{}.retryMs;

// What reached the disk through the store's writer: each write's answers
// and when it ended; the writer may be slowed down or made to fail.
class RecordedDisk {
 public:
  struct Write {
    int answers;
    qint64 endedMs;
  };

  GameFiles::FileWriter writer() {
    return [this](const QString& path, const QByteArray& content, const std::atomic<bool>*) -> std::optional<QString> {
      QThread::msleep(static_cast<unsigned long>(delayMs_.loadRelaxed()));
      if (full_.loadRelaxed()) return QStringLiteral("Could not write the game: No space left on device");
      const int answers = 51 - nlohmann::json::parse(content.toStdString())["distance"].get<int>();
      if (auto failure = writeStoredFile(path, content)) return failure;
      QMutexLocker lock(&mutex_);
      writes_.push_back({answers, clock_.elapsed()});
      return std::nullopt;
    };
  }
  void setDelayMs(int ms) { delayMs_.storeRelaxed(ms); }
  void setFull(bool full) { full_.storeRelaxed(full); }
  std::vector<Write> writes() const {
    QMutexLocker lock(&mutex_);
    return writes_;
  }
  int lastAnswers() const {
    const std::vector<Write> all = writes();
    return all.empty() ? 0 : all.back().answers;
  }
  qint64 nowMs() const { return clock_.elapsed(); }

 private:
  QElapsedTimer clock_ = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  QAtomicInt delayMs_ = 0;
  QAtomicInt full_ = 0;
  mutable QMutex mutex_;
  std::vector<Write> writes_;
};

class Autosave : public testing::Test {
 protected:
  Autosave() { album_.setFileWriter(disk_.writer()); }
  ~Autosave() override {
    album_.waitForBackgroundWrites();
    engine_.dispose();
  }

  // Answers the next empty cell of the square fixture board.
  void answerOne() {
    for (int cell = 0; cell < 81; ++cell)
      if (kSquarePuzzle[cell] == 0 && engine_.cell(cell)->userAnswer == 0) {
        engine_.setUserAnswer(cell, kSquareSolution[cell]);
        return;
      }
  }

  GamesFolder folder_;
  RecordedDisk disk_;
  SavedGameStore album_;
  ThumbnailCache thumbnails_;
  PuzzleEngine engine_;
  AlbumSession session_{engine_, album_, thumbnails_};
};

// A write takes a second, a move comes every 250 ms for ten seconds: queued
// one after another, a write every half second, the writes would end 6.5 s
// after the last move.
TEST_F(Autosave, ASlowDiskKeepsAtMostOneWriteWaiting) {
  const SavedGameRef game = makeGame({});
  ASSERT_EQ(album_.save(game), std::nullopt);
  disk_.setDelayMs(1000);
  ASSERT_EQ(session_.open(game), std::nullopt);
  constexpr int kMoves = 40;
  for (int move = 0; move < kMoves; ++move) {
    answerOne();
    QTest::qWait(250);
  }
  const qint64 lastMove = disk_.nowMs();
  ASSERT_EVENTUALLY(disk_.lastAnswers() == kMoves, 10000);
  const std::vector<RecordedDisk::Write> writes = disk_.writes();
  EXPECT_LT(writes.back().endedMs - lastMove, 4500) << "the last move reached the disk late";
  EXPECT_LE(writes.size(), 14u) << "one write a second at most, the newest play in each";
  for (std::size_t i = 1; i < writes.size(); ++i) EXPECT_GT(writes[i].answers, writes[i - 1].answers);
  session_.abandon();
}

TEST_F(Autosave, AFailedWriteIsToldOnceAndRetriedUntilThePlayIsOnDisk) {
  const SavedGameRef game = makeGame({});
  ASSERT_EQ(album_.save(game), std::nullopt);
  ASSERT_EQ(session_.open(game), std::nullopt);
  QSignalSpy told(&session_, &AlbumSession::saveFailed);
  disk_.setFull(true);
  answerOne();
  ASSERT_EVENTUALLY(told.count() == 1, 5000);
  EXPECT_EQ(told[0][0].toString(),
            AlbumSession::saveFailureText(playerNameOf(*game), "Could not write the game: No space left on device"));
  EXPECT_TRUE(told[0][0].toString().contains(AlbumSession::folderForPlayer())) << "the folder is named";
  answerOne();
  answerOne();
  QTest::qWait(GameAutosave::kDelayMs + kRetryMs + 500);
  EXPECT_EQ(told.count(), 1) << "told once while the writes fail";

  disk_.setFull(false);
  ASSERT_EVENTUALLY(disk_.lastAnswers() == 3, kRetryMs + 5000) << "retried without a further move";
  EXPECT_EQ(told.count(), 1);
  disk_.setFull(true);
  answerOne();
  ASSERT_EVENTUALLY(told.count() == 2, 5000) << "a new failure after a success is told again";
  session_.abandon();
}

// A history that grows past what the reader takes loses its oldest undo
// steps in the file: the player hears of it at the first write of a play
// that leaves steps out, not at every autosave, nor at Back; a new play of
// the game is told again.
TEST_F(Autosave, UndoStepsLeftOutOfTheFileAreToldOnceAPlay) {
  const SavedGameRef game = gameWithHistory(20);
  ASSERT_EQ(album_.save(game), std::nullopt);
  // Room for 21 steps, not for 22: the second move leaves one out.
  const qint64 entry = gameWithHistory(21)->toFileText({}).text.size() - game->toFileText({}).text.size();
  album_.setLimits({.maxGameFileBytes = game->toFileText({}).text.size() + entry + entry / 2});
  QSignalSpy told(&session_, &AlbumSession::saveFailed);
  const auto moveAndWrite = [&] {
    const std::size_t before = disk_.writes().size();
    answerOne();
    ASSERT_EVENTUALLY(disk_.writes().size() > before, 10000);
    album_.waitForBackgroundWrites();
    QCoreApplication::processEvents();  // what the writer told, queued
  };

  for (int play = 1; play <= 2; ++play) {
    SCOPED_TRACE(play);
    ASSERT_EQ(session_.open(album_.games().back()), std::nullopt);
    const qsizetype toldBefore = told.count();
    if (play == 1) {
      ASSERT_NO_FATAL_FAILURE(moveAndWrite());
      EXPECT_EQ(told.count(), toldBefore) << "all 21 steps fit";
    }
    for (int move = 0; move < 3; ++move) ASSERT_NO_FATAL_FAILURE(moveAndWrite());
    ASSERT_EQ(told.count(), toldBefore + 1);
    EXPECT_EQ(told.back()[0].toString(),
              "The oldest undo steps of this game are not saved: with them its file would be too large to read");
    EXPECT_EQ(told.back()[1].toString(), game->uuid());
    EXPECT_EQ(engine_.undoStack().size(), 24u) << "the game in play keeps them all";

    ASSERT_NE(session_.leave(std::nullopt), nullptr);
    album_.waitForBackgroundWrites();
    QCoreApplication::processEvents();
    EXPECT_EQ(told.count(), toldBefore + 1) << "Back leaves them out too, untold";
  }
}

}  // namespace
