// ctest-labels: tsan
// The album session on its own: what the slideshow's tests cannot reach
// through the screen. A game the bridge refuses opens nothing and leaves the
// game already open alone; each puzzle that replaces the game in play is an
// album game of its own; Back leaves the file to the store's writer while
// the album shows the play at once, lets the history go once it is on disk
// and then gives the memory it took back; and a save-back that cannot be
// written says so and keeps the play.
#include "app/models/album_session.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <malloc.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/freed_memory.h"
#include "app/models/game_autosave.h"
#include "app/models/play_journal.h"
#include "app/models/saved_game_store.h"
#include "app/models/stored_files.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/support/album_on_disk.h"
#include "tests/app/support/wait_for.h"

// Under a sanitizer the heap is the sanitizer's own, which counts it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIVARA_TEST_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KIVARA_TEST_SANITIZED_HEAP 1
#endif
#endif
#ifdef KIVARA_TEST_SANITIZED_HEAP
#include <sanitizer/allocator_interface.h>
#endif

using namespace kivara::test;

namespace {

class GatedHistory;

class Session : public testing::Test {
 protected:
  ~Session() override { engine_.dispose(); }

  SavedGameRef addGame(SudokuDifficulty level) {
    const SavedGameRef game = makeGame({.difficulty = level});
    EXPECT_EQ(album_.save(game), std::nullopt);
    // Its file is written before a test replaces the writer the writer
    // thread uses.
    album_.waitForBackgroundWrites();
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

  // Leaves the game and returns once its file is written (or the write
  // failed) and the session has been told.
  SavedGameRef leaveToDisk(const std::optional<QByteArray>& picture = std::nullopt) {
    const SavedGameRef saved = session_.leave(picture);
    album_.waitForBackgroundWrites();
    QCoreApplication::processEvents();
    return saved;
  }

  int answers() const {
    int placed = 0;
    for (int cell = 0; cell < 81; ++cell) placed += kSquarePuzzle[cell] == 0 && engine_.cell(cell)->userAnswer != 0;
    return placed;
  }
  // The album read anew from the games folder, as at a start.
  void reloadAlbum() {
    QFuture<void> loading = album_.load();
    ASSERT_EVENTUALLY(loading.isFinished(), 20000);
  }
  QString fileOf(const SavedGame& game) const { return folder_.path() + "/" + game.uuid() + ".kvrjson"; }
  QString journalOf(const SavedGame& game) const { return folder_.path() + "/" + game.uuid() + ".kvrplay"; }
  QByteArray fileBytes(const SavedGame& game) const {
    QFile file(fileOf(game));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void putFile(const SavedGame& game, const QByteArray& bytes) const {
    QFile file(fileOf(game));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  // Every history is built on the pool, behind `history`'s gate.
  void useBuilder(GatedHistory& history);
  SavedGameRef reopenedBehind(GatedHistory& history, int undone);
  SavedGameRef reopenedWithAMove(GatedHistory& history);
  // Plays three moves into the game's file, then puts an image the bridge
  // refuses among them, as the album reads it at a start; the file's bytes.
  QByteArray damagedHistoryOf(const SavedGameRef& game) {
    EXPECT_EQ(session_.open(game), std::nullopt);
    play(3);
    EXPECT_NE(leaveToDisk(), nullptr);
    QByteArray damaged = fileBytes(*game);
    const QByteArray refused = QByteArray(81 * 64, '\0').toBase64();
    const qsizetype first = damaged.indexOf(R"("b":")", damaged.indexOf("undoStack"));
    const qsizetype second = damaged.indexOf(R"("b":")", first + 1) + 5;
    damaged.replace(second, refused.size(), refused);
    putFile(*game, damaged);
    reloadAlbum();
    return damaged;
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
  const SavedGameRef saved = leaveToDisk();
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

TEST_F(Session, EachPuzzleThatReplacesTheGameInPlayIsAGameOfItsOwn) {
  const SavedGameRef opened = addGame(SudokuDifficulty::hard);
  ASSERT_EQ(session_.open(opened), std::nullopt);
  const auto loadPuzzle = [this](SudokuDifficulty level) {
    engine_.loadSavedGame(squareBoard()->snapshotBytes(), SudokuMapType::square, SudokuAdjType::normal, level,
                          {0, 1, 0, 1, 0, 1, 0, 1, 0}, {});
  };
  loadPuzzle(SudokuDifficulty::easy);  // B replaces the opened game
  play(2);
  const SavedGameRef b = session_.gameInPlay();
  ASSERT_NE(b, nullptr);
  waitUntilTheClockPasses(b->created());
  loadPuzzle(SudokuDifficulty::moderate);  // C replaces B
  play(3);
  const SavedGameRef c = session_.leave(std::nullopt);
  ASSERT_NE(c, nullptr);

  EXPECT_NE(c->uuid(), b->uuid());
  EXPECT_GT(c->created(), b->created());
  ASSERT_EQ(album_.games().size(), 3u);
  const SavedGameRef keptB = albumGame(b->uuid());
  ASSERT_NE(keptB, nullptr) << "B is still in the album";
  EXPECT_EQ(keptB->difficulty(), SudokuDifficulty::easy);
  EXPECT_EQ(keptB->distance(), 49);
  EXPECT_EQ(keptB->created(), b->created());
  EXPECT_EQ(albumGame(c->uuid())->difficulty(), SudokuDifficulty::moderate);
  EXPECT_EQ(albumGame(c->uuid())->distance(), 48);
  EXPECT_EQ(albumGame(opened->uuid())->distance(), 51);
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

  const SavedGameRef left = session_.leave(QByteArray("png"));
  ASSERT_NE(left, nullptr);
  EXPECT_FALSE(session_.isOpen());
  ASSERT_EVENTUALLY(failures.count() == 2, 20000);
  // The picture and the play are written on threads of their own: either
  // may fail first.
  const int picture = failures[0][0].toString().startsWith("Could not save the board picture: ") ? 0 : 1;
  EXPECT_TRUE(failures[picture][0].toString().startsWith("Could not save the board picture: "));
  EXPECT_TRUE(failures[1 - picture][0].toString().startsWith("Could not save your Square Hard game in "))
      << failures[1 - picture][0].toString().toStdString();
  EXPECT_EQ(failures[0][1].toString(), opened->uuid());
  EXPECT_EQ(failures[1][1].toString(), opened->uuid());
  EXPECT_EQ(QFileInfo(blocked).size(), 0) << "nothing was written";
  EXPECT_EQ(albumGame(opened->uuid())->distance(), 50) << "the album shows the play";
  // The play is kept for the next opening.
  ASSERT_EQ(session_.open(albumGame(opened->uuid())), std::nullopt);
  EXPECT_EQ(answers(), 1);
}

// A disk whose writes wait at a gate until the test opens it (or ten
// seconds pass, so that a test that waits for a write fails, not hangs).
class GatedDisk {
 public:
  GameFiles::FileWriter writer() {
    return [this](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
      started_.fetchAndAddRelaxed(1);
      gate_.tryAcquire(1, 10000);
      std::optional<QString> failure = writeStoredFile(path, content, stop);
      ended_.fetchAndAddRelaxed(1);
      return failure;
    };
  }
  void open() { gate_.release(1000); }
  int started() const { return started_.loadRelaxed(); }
  int ended() const { return ended_.loadRelaxed(); }

 private:
  QSemaphore gate_;
  QAtomicInt started_ = 0;
  QAtomicInt ended_ = 0;
};

// A disk that can be filled and freed again, as a full partition is.
class FillableDisk {
 public:
  GameFiles::FileWriter writer() {
    return [this](const QString& path, const QByteArray& content,
                  const std::atomic<bool>* stop) -> std::optional<QString> {
      if (full_) return QStringLiteral("Could not write %1: No space left on device").arg(QFileInfo(path).fileName());
      return writeStoredFile(path, content, stop);
    };
  }
  void fill() { full_ = true; }
  void free() { full_ = false; }

 private:
  std::atomic<bool> full_ = false;
};

// Two moves are on disk, the disk fills, a third move and Back fail and are
// told; the play stays in memory. Once the disk is free again it reaches the
// file: written again by itself within the retry time, or at the quit's last
// write; a quit on a disk still full says why.
struct FreedDiskCase {
  const char* what;
  bool freed;
  bool quit;  // the quit's last write, at once; else the retries alone
  int movesOnDisk;
};
const FreedDiskCase kFreedDiskCases[] = {
    {"the disk freed, then the retries", true, false, 3},
    {"the disk freed, then a quit at once", true, true, 3},
    {"a quit on a disk still full", false, true, 2},
};

TEST_F(Session, APlayWhoseSaveBackFailedReachesItsFileOnceTheDiskIsFree) {
  FillableDisk disk;
  album_.setFileWriter(disk.writer());
  for (const FreedDiskCase& c : kFreedDiskCases) {
    SCOPED_TRACE(c.what);
    const SavedGameRef game = addGame(SudokuDifficulty::hard);
    const auto movesOnDisk = [&] {
      const SavedGameRef stored = gameOnDisk(game->uuid());
      return stored ? 51 - stored->distance() : -1;
    };
    ASSERT_EQ(session_.open(game), std::nullopt);
    play(2);
    ASSERT_EVENTUALLY(movesOnDisk() == 2, 8000);
    disk.fill();
    play(1);
    QSignalSpy told(&session_, &AlbumSession::saveFailed);
    ASSERT_NE(leaveToDisk(), nullptr);
    ASSERT_EVENTUALLY(!told.isEmpty(), 8000);
    EXPECT_EQ(told.back()[0].toString(),
              AlbumSession::saveFailureText("Square Hard", "Could not write " + game->uuid() +
                                                               ".kvrjson: No space left on device"));
    EXPECT_EQ(albumGame(game->uuid())->distance(), 48) << "the album shows the play";

    if (c.freed) disk.free();
    if (c.quit) {
      const std::vector<GameFiles::Unsaved> unsaved = session_.writeUnsavedPlay();
      if (c.freed) {
        EXPECT_TRUE(unsaved.empty());
      } else {
        ASSERT_EQ(unsaved.size(), 1u);
        EXPECT_EQ(unsaved[0].play->uuid(), game->uuid());
        EXPECT_TRUE(unsaved[0].failure && unsaved[0].failure->contains("No space left"));
      }
    } else {
      ASSERT_EVENTUALLY(movesOnDisk() == 3, 4 * GameFiles::Limits{}.retryMs);
    }
    EXPECT_EQ(movesOnDisk(), c.movesOnDisk);
    const int toldBefore = static_cast<int>(told.count());
    QTest::qWait(50);
    EXPECT_EQ(told.count(), toldBefore) << "a retry that fails is not told again";
    disk.free();
  }
}

// A disk that can be filled and freed, and whose writes can be held at a
// gate until the test opens it (or ten seconds pass).
class TroubledDisk {
 public:
  GameFiles::FileWriter writer() {
    return [this](const QString& path, const QByteArray& content,
                  const std::atomic<bool>* stop) -> std::optional<QString> {
      if (held_) {
        started_.fetchAndAddRelaxed(1);
        gate_.tryAcquire(1, 10000);
      }
      if (full_) return QStringLiteral("Could not write %1: No space left on device").arg(QFileInfo(path).fileName());
      return writeStoredFile(path, content, stop);
    };
  }
  void fill() { full_ = true; }
  void free() { full_ = false; }
  void hold() { held_ = true; }
  void open() {
    held_ = false;
    gate_.release(1000);
  }
  int started() const { return started_.loadRelaxed(); }

 private:
  std::atomic<bool> full_ = false, held_ = false;
  QSemaphore gate_;
  QAtomicInt started_ = 0;
};

// A game deleted stays deleted, whatever of its play was still to be
// written: a Back that failed on a full disk and is retried once the disk
// is free, the last write at quit, and a Back waiting behind the game's own
// write. Neither the folder nor the next start shows it again.
struct DeletedGameCase {
  const char* what;
  // Plays the game and leaves it so that a write of its play is still to
  // come; returns once the game may be deleted.
  std::function<void(TroubledDisk& disk)> leave;
  // After the deletion: what lets that write come (frees the disk, opens
  // the gate, quits).
  std::function<void(TroubledDisk& disk)> after;
};

TEST_F(Session, ADeletedGameStaysDeleted) {
  const auto failedBack = [this](TroubledDisk& disk) {
    play(2);
    disk.fill();
    QSignalSpy told(&session_, &AlbumSession::saveFailed);
    ASSERT_NE(session_.leave(std::nullopt), nullptr);
    ASSERT_EVENTUALLY(!told.isEmpty(), 8000);
  };
  const auto quit = [this]() {
    EXPECT_TRUE(session_.writeUnsavedPlay().empty()) << "a deleted game is no play left unsaved";
  };
  const DeletedGameCase cases[] = {
      {"a failed Back, the disk freed, the retries", failedBack,
       [](TroubledDisk& disk) {
         disk.free();
         QTest::qWait(3 * 200);
       }},
      {"a failed Back, the disk freed, a quit", failedBack,
       [quit](TroubledDisk& disk) {
         disk.free();
         quit();
       }},
      {"a Back waiting behind the game's own write, a quit",
       [this](TroubledDisk& disk) {
         disk.hold();
         play(2);
         ASSERT_EVENTUALLY(disk.started() == 1, 8000) << "the autosave's write runs";
         ASSERT_NE(session_.leave(std::nullopt), nullptr);
       },
       [quit](TroubledDisk& disk) {
         disk.open();
         quit();
       }},
  };
  album_.setLimits({.retryMs = 200});
  TroubledDisk disk;
  album_.setFileWriter(disk.writer());
  for (const DeletedGameCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SavedGameRef game = addGame(SudokuDifficulty::hard);
    ASSERT_EQ(session_.open(game), std::nullopt);
    ASSERT_NO_FATAL_FAILURE(c.leave(disk));

    std::optional<std::optional<QString>> deleted;
    album_.deleteGame(game->uuid(), [&deleted](const std::optional<QString>& failure) { deleted = failure; });
    ASSERT_NO_FATAL_FAILURE(c.after(disk));
    ASSERT_EVENTUALLY(deleted.has_value(), 10000);
    EXPECT_EQ(*deleted, std::nullopt);
    album_.waitForBackgroundWrites();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(fileOf(*game))) << "deleted after the retry or the quit";
    EXPECT_FALSE(QFileInfo::exists(journalOf(*game)));
    for (const SavedGameRef& listed : albumOnDisk())
      EXPECT_NE(listed->uuid().toStdString(), game->uuid().toStdString()) << "deleted after a restart";
    disk.free();
    disk.open();
  }
}

// Back returns while the file is still being written; every screen shows
// the game as left at once, and opening it again meanwhile shows that play.
TEST_F(Session, BackLeavesTheFileToTheWriterAndTheAlbumShowsThePlayAtOnce) {
  const SavedGameRef game = addGame(SudokuDifficulty::hard);
  const SavedGameRef other = addGame(SudokuDifficulty::easy);
  GatedDisk disk;
  album_.setFileWriter(disk.writer());
  ASSERT_EQ(session_.open(game), std::nullopt);
  play(3);
  QSignalSpy albumChanged(&album_, &SavedGameStore::changed);

  ASSERT_NE(session_.leave(std::nullopt), nullptr);
  EXPECT_EQ(albumChanged.count(), 1);
  EXPECT_EQ(albumGame(game->uuid())->distance(), 48) << "the album shows the play left";
  bool ticked = false;
  QTimer::singleShot(0, [&ticked] { ticked = true; });
  ASSERT_EVENTUALLY(ticked && disk.started() == 1, 10000);
  EXPECT_EQ(disk.ended(), 0) << "the event loop ran while the write waited";
  ASSERT_EQ(session_.open(other), std::nullopt);
  EXPECT_EQ(disk.ended(), 0) << "another game opens without waiting for the write";
  session_.abandon();

  ASSERT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
  EXPECT_EQ(disk.ended(), 0) << "the opening did not wait for the write";
  EXPECT_EQ(answers(), 3) << "the game opened again shows the play left";
  EXPECT_EQ(engine_.undoStack().size(), 3u);
  play(1);
  disk.open();
  ASSERT_NE(leaveToDisk(), nullptr);
  EXPECT_EQ(gameOnDisk(game->uuid())->distance(), 47) << "the file holds the last play";
}

TEST_F(Session, LeavingLetsTheHistoryGoOnceItIsOnDisk) {
  const SavedGameRef game = addGame(SudokuDifficulty::hard);
  ASSERT_EQ(session_.open(game), std::nullopt);
  play(3);
  const std::weak_ptr<const UndoEntry> entry = engine_.undoStack().back();
  ASSERT_NE(leaveToDisk(), nullptr);
  EXPECT_TRUE(entry.expired()) << "something still holds the history of the game left";
  EXPECT_EQ(answers(), 3) << "the engine keeps the board";
  ASSERT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
  EXPECT_EQ(engine_.undoStack().size(), 3u) << "the history is read back from the file";
}

// The bytes the process has allocated and not freed: the sanitizer's count
// where one replaces the allocator, else glibc's.
std::size_t heapInUse() {
#ifdef KIVARA_TEST_SANITIZED_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
#endif
}

// Sees when the freed memory is given back: how often, and how many of the
// long game's undo entries were still alive then (a return before the last
// holder let go gives nothing back). Runs on the return's own thread.
class ReturnProbe {
 public:
  ReturnProbe() {
    setFreedMemoryReturner([this] {
      ++started_;
      int alive = 0;
      for (const std::weak_ptr<const UndoEntry>& entry : watched_) alive += !entry.expired();
      aliveAtLast_ = alive;
      ++ended_;
    });
  }
  ~ReturnProbe() { setFreedMemoryReturner(nullptr); }
  // Returns once the returns asked for so far have run, one more included:
  // none is left to run later.
  void drain() {
    const int asked = started_;
    returnFreedMemory();
    ASSERT_EVENTUALLY(started_ > asked && ended_ == started_, 20000);
  }
  // The returns from now on are counted; called once drained.
  void watch(const std::vector<UndoEntryRef>& entries) {
    watched_.assign(entries.begin(), entries.end());
    counted_ = ended_;
  }
  int returns() const { return ended_ - counted_; }
  int aliveAtLast() const { return aliveAtLast_; }

 private:
  std::vector<std::weak_ptr<const UndoEntry>> watched_;
  std::atomic<int> started_ = 0;
  std::atomic<int> ended_ = 0;
  int counted_ = 0;
  std::atomic<int> aliveAtLast_ = -1;
};

// A long game read from its file, played and left: while its save-back is
// being written nothing is given back; once the file holds it, the freed
// memory is given back with none of its undo entries alive, and the heap is
// back to what it was before the game opened.
TEST_F(Session, LeavingALongGameGivesItsMemoryBackOnceItsFileHoldsIt) {
  constexpr int kEntries = 400;  // 2 MB of entries and 3 MB of their texts
  constexpr std::size_t kMarginBytes = 1 << 20;
  ReturnProbe probe;
  // A short game played and left first: what the first game opened makes
  // once for the run is there before the heap is counted.
  const SavedGameRef warmUp = addGame(SudokuDifficulty::easy);
  ASSERT_EQ(session_.open(warmUp), std::nullopt);
  play(1);
  ASSERT_NE(leaveToDisk(), nullptr);
  ASSERT_NO_FATAL_FAILURE(probe.drain());

  const QByteArray board = squareBoard()->snapshotBytes();
  std::vector<UndoEntryRef> history;
  for (int i = 0; i < kEntries; ++i)
    history.push_back(std::make_shared<const UndoEntry>(UndoEntry{board, i % 81, SudokuMarker::pen, true, false}));
  const SavedGameRef game = makeGame({.difficulty = SudokuDifficulty::hard, .undoStack = std::move(history)});
  ASSERT_EQ(album_.save(game), std::nullopt);
  reloadAlbum();
  ASSERT_TRUE(albumGame(game->uuid())->history().file());
  const std::size_t before = heapInUse();

  ASSERT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
  ASSERT_EVENTUALLY(!engine_.historyPending(), 20000);
  play(2);
  // The autosave writes the play beside the long game's file, as in play.
  ASSERT_EVENTUALLY(QFileInfo::exists(journalOf(*game)), 20000);
  album_.waitForBackgroundWrites();
  ASSERT_EQ(engine_.undoStack().size(), std::size_t(kEntries + 2));
  probe.watch(engine_.undoStack());
  GatedDisk disk;
  album_.setFileWriter(disk.writer());

  ASSERT_NE(session_.leave(std::nullopt), nullptr);
  bool ticked = false;
  QTimer::singleShot(50, [&ticked] { ticked = true; });
  ASSERT_EVENTUALLY(ticked && disk.started() == 1, 10000);
  EXPECT_EQ(probe.returns(), 0) << "memory was given back while the play was still being written";
  disk.open();
  ASSERT_EVENTUALLY(probe.returns() == 1, 20000);
  EXPECT_EQ(probe.aliveAtLast(), 0) << "undo entries of the game left were alive when its memory was given back";
  QCoreApplication::processEvents();
  const std::size_t after = heapInUse();
  EXPECT_LT(after, before + kMarginBytes) << "the heap holds " << (after - before) / 1024
                                          << " KiB more than before the game opened";
  EXPECT_EQ(gameOnDisk(game->uuid())->undoStack().size(), std::size_t(kEntries + 2));
}

// One undo image that the bridge refuses among good ones: the game opens
// without its history, but the file that holds it is kept aside before the
// save-back writes over it, and the player is told where.
TEST_F(Session, AHistoryThatCannotBeBuiltIsKeptAsideAndTold) {
  const SavedGameRef game = addGame(SudokuDifficulty::hard);
  const QByteArray damaged = damagedHistoryOf(game);
  ASSERT_NE(albumGame(game->uuid()), nullptr) << "the album lists the game";
  QSignalSpy told(&session_, &AlbumSession::saveFailed);

  ASSERT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
  EXPECT_EQ(answers(), 3) << "the board as the file holds it";
  EXPECT_TRUE(engine_.undoStack().empty());
  ASSERT_EQ(told.count(), 1);
  const QString kept = fileOf(*game).section('/', -1) + ".damaged";
  EXPECT_EQ(told[0][0].toString(), "The undo history of your Square Hard game could not be read; its file is kept as " + kept);
  play(1);
  ASSERT_NE(leaveToDisk(), nullptr);
  QFile copy(folder_.path() + "/" + kept);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), damaged) << "the history is kept as it was";
  const SavedGameRef onDisk = gameOnDisk(game->uuid());
  ASSERT_TRUE(onDisk) << "the game's file reads";
  EXPECT_EQ(onDisk->distance(), 47) << "the play goes on in the game's file";
}

// A history builder that waits at a gate until the test opens it (or
// `wait` passes, so that a save that waits for it goes on), as a long
// history read from a large file takes its time.
class GatedHistory {
 public:
  // Whether a build waits before it reads the file, or reads it first and
  // then waits, as a long history's does while it turns the text into
  // entries.
  enum class Order { waitThenRead, readThenWait };
  explicit GatedHistory(int waitMs = 10000, Order order = Order::waitThenRead) : waitMs_(waitMs), order_(order) {}
  // A build still waiting goes on at once: the builders share what they
  // count with this gate, and outlive it.
  ~GatedHistory() { open(); }
  GameFiles::HistoryBuilder builder() {
    return [state = state_, waitMs = waitMs_, order = order_](const QString& path, const QByteArray& text,
                                                               const GameHistory::InFile& at) {
      if (order == Order::waitThenRead) state->gate.tryAcquire(1, waitMs);
      GameFiles::BuiltHistory built = GameFiles::buildFrom(path, text, at);
      if (order == Order::readThenWait) state->gate.tryAcquire(1, waitMs);
      ++state->built;
      return built;
    };
  }
  void open() { state_->gate.release(1000); }
  int built() const { return state_->built; }

 private:
  struct State {
    QSemaphore gate;
    std::atomic<int> built = 0;
  };
  const int waitMs_;
  const Order order_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

void Session::useBuilder(GatedHistory& history) {
  album_.files().setHistoryBuilder(history.builder());
  session_.setHistoryOffThreadBytes(1);
}

// Three moves go to the game's file, the last `undone` of them taken back;
// the game is opened again with its history built behind `history`'s gate.
SavedGameRef Session::reopenedBehind(GatedHistory& history, int undone) {
  const SavedGameRef game = addGame(SudokuDifficulty::hard);
  EXPECT_EQ(session_.open(game), std::nullopt);
  play(3);
  for (int i = 0; i < undone; ++i) engine_.undo();
  EXPECT_NE(leaveToDisk(), nullptr);
  useBuilder(history);
  EXPECT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
  return game;
}

// The same with no move taken back, and a fourth move made meanwhile.
SavedGameRef Session::reopenedWithAMove(GatedHistory& history) {
  const SavedGameRef game = reopenedBehind(history, 0);
  play(1);
  return game;
}

// A game whose history is still being built opens at once: its board shows,
// the event loop runs, and undo waits; a move made meanwhile goes on top of
// the history, which then undoes whole.
TEST_F(Session, AGameOpensBeforeItsHistoryIsBuilt) {
  GatedHistory history;
  reopenedBehind(history, 1);
  EXPECT_EQ(answers(), 2) << "the board shows at once";
  bool ticked = false;
  QTimer::singleShot(0, [&ticked] { ticked = true; });
  ASSERT_EVENTUALLY(ticked, 10000);
  EXPECT_TRUE(engine_.historyPending()) << "the event loop ran while the history was built";
  play(1);
  EXPECT_EQ(answers(), 3) << "a move is made meanwhile";
  EXPECT_FALSE(engine_.hasUndo());
  EXPECT_FALSE(engine_.hasRedo());
  engine_.undo();
  EXPECT_EQ(answers(), 3) << "no undo before the history is there";

  history.open();
  ASSERT_EVENTUALLY(!engine_.historyPending(), 10000);
  EXPECT_EQ(engine_.undoStack().size(), 3u) << "the move goes on top of the history";
  EXPECT_FALSE(engine_.hasRedo()) << "the move made meanwhile cleared the redo step";
  for (int i = 0; i < 3; ++i) engine_.undo();
  EXPECT_EQ(answers(), 0) << "the whole history undoes";
}

// Without a move made meanwhile, the history arrives with its redo steps.
TEST_F(Session, AHistoryBuiltLateKeepsItsRedoSteps) {
  GatedHistory history;
  reopenedBehind(history, 1);
  history.open();
  ASSERT_EVENTUALLY(!engine_.historyPending(), 10000);
  EXPECT_EQ(engine_.undoStack().size(), 2u);
  ASSERT_EQ(engine_.redoStack().size(), 1u);
  engine_.redo();
  EXPECT_EQ(answers(), 3);
}

// Back before the history has arrived: the file keeps the whole history,
// with the move made meanwhile on top.
TEST_F(Session, LeavingBeforeTheHistoryArrivesLosesNothing) {
  const SavedGameRef game = addGame(SudokuDifficulty::hard);
  ASSERT_EQ(session_.open(game), std::nullopt);
  play(3);
  ASSERT_NE(leaveToDisk(), nullptr);
  GatedHistory history(200);
  useBuilder(history);

  for (const int moves : {0, 1}) {
    ASSERT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
    ASSERT_TRUE(engine_.historyPending());
    play(moves);
    ASSERT_NE(leaveToDisk(), nullptr);
    const SavedGameRef onDisk = gameOnDisk(game->uuid());
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(onDisk->undoStack().size(), 3u + moves) << moves << " moves made meanwhile";
    EXPECT_EQ(onDisk->distance(), 48 - moves);
  }
}

// The autosave after a move made while the history is built does not wait
// for it, nor for its end to write the move: the UI thread goes on with the
// history still pending, and the file holds the move on top of the history
// copied from the file it is built from. So a stop of the program then
// (a kill, a power loss) loses no move older than the autosave's delay.
TEST_F(Session, TheAutosaveWritesAMoveBeforeTheHistoryIsBuilt) {
  GatedHistory history;
  const SavedGameRef game = reopenedWithAMove(history);
  const auto onDisk = [&] { return gameOnDisk(game->uuid()); };

  ASSERT_EVENTUALLY(onDisk() && onDisk()->distance() == 47, 8000);
  EXPECT_TRUE(engine_.historyPending()) << "no autosave waited for the history";
  EXPECT_EQ(history.built(), 0);
  EXPECT_EQ(onDisk()->undoStack().size(), 4u) << "the move stands on top of the history in the file";
  play(1);
  ASSERT_EVENTUALLY(onDisk() && onDisk()->distance() == 46, 8000);
  EXPECT_EQ(onDisk()->undoStack().size(), 5u) << "a second autosave copies the history again";

  history.open();
  ASSERT_EVENTUALLY(!engine_.historyPending(), 10000);
  EXPECT_EQ(engine_.undoStack().size(), 5u);
  ASSERT_NE(leaveToDisk(), nullptr);
  EXPECT_EQ(onDisk()->undoStack().size(), 5u);
  EXPECT_EQ(onDisk()->distance(), 46);
}

// A long game's moves go to its play journal, not to its long file, while
// the history is built and after it has arrived (the history's entries
// are known to be the file's), each within the autosave's delay: a stop at
// any moment (a kill, a power loss) loses none older. The next start joins
// the journal into the file; Back writes the file whole and removes it.
TEST_F(Session, ALongGamesMovesReachItsJournalWhileAndAfterItsHistoryIsBuilt) {
  album_.setLimits({.journalFromBytes = 64 * 1024, .maxJournalBytes = 1024 * 1024});
  for (const bool back : {false, true}) {
    SCOPED_TRACE(back ? "then Back" : "then a stop");
    const QByteArray board = squareBoard()->snapshotBytes();
    std::vector<UndoEntryRef> steps, undone;
    for (int i = 0; i < 30; ++i)
      steps.push_back(std::make_shared<const UndoEntry>(UndoEntry{board, i % 81, SudokuMarker::pen, false, false}));
    // Redo steps the first move clears, the journal written during the
    // build too.
    for (int i = 0; i < 3; ++i)
      undone.push_back(std::make_shared<const UndoEntry>(UndoEntry{board, 40 + i, SudokuMarker::pen, false, false}));
    const SavedGameRef game = makeGame(
        {.difficulty = SudokuDifficulty::hard, .undoStack = std::move(steps), .redoStack = std::move(undone)});
    ASSERT_EQ(album_.save(game), std::nullopt);
    reloadAlbum();
    const QByteArray longFile = fileBytes(*game);
    ASSERT_GT(longFile.size(), 64 * 1024);
    GatedHistory history(10000, GatedHistory::Order::readThenWait);
    useBuilder(history);
    QSignalSpy told(&session_, &AlbumSession::saveFailed);
    ASSERT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
    // The game as a start would read it now: its file with the journal joined.
    const auto holds = [&](int moves) {
      const SavedGameRef read = QFileInfo::exists(journalOf(*game)) ? gameOnDisk(game->uuid()) : nullptr;
      return read && read->distance() == 51 - moves && read->undoStack().size() == 30u + moves &&
             read->redoStack().empty();
    };

    for (int moves = 1; moves <= 2; ++moves) {
      play(1);
      ASSERT_EVENTUALLY(holds(moves), 8000);
      EXPECT_TRUE(engine_.historyPending()) << "the move was written while the history was built";
    }
    history.open();
    ASSERT_EVENTUALLY(!engine_.historyPending(), 10000);
    play(1);
    ASSERT_EVENTUALLY(holds(3), 8000);
    EXPECT_EQ(fileBytes(*game), longFile) << "no write put the long file on disk again";

    if (back) {
      ASSERT_NE(leaveToDisk(), nullptr);
      EXPECT_FALSE(QFileInfo::exists(journalOf(*game)));
    } else {
      session_.abandon();
      album_.waitForBackgroundWrites();
      reloadAlbum();
      EXPECT_FALSE(QFileInfo::exists(journalOf(*game))) << "the start joined the journal into the file";
    }
    const SavedGameRef onDisk = gameOnDisk(game->uuid());
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(onDisk->undoStack().size(), 33u);
    EXPECT_TRUE(onDisk->redoStack().empty());
    EXPECT_EQ(onDisk->distance(), 48);
    EXPECT_EQ(told.count(), 0);
    album_.files().setHistoryBuilder(GameFiles::buildFrom);
  }
}

// Changes that are no moves (the answer check turned on and off) are
// autosaved while the history is built, the file written anew each time:
// every write leaves the history knowing where it stands, so the next write
// copies it, Back writes it, and the game reopens with its whole history and
// nothing kept aside or told. Whether the build read the file before the
// writes or reads it after them changes nothing.
TEST_F(Session, WritesWhileTheHistoryIsBuiltLeaveItWhereItStands) {
  for (const GatedHistory::Order order : {GatedHistory::Order::readThenWait, GatedHistory::Order::waitThenRead}) {
    SCOPED_TRACE(order == GatedHistory::Order::readThenWait ? "read, then wait" : "wait, then read");
    GatedHistory history(10000, order);
    const SavedGameRef game = reopenedBehind(history, 0);
    QSignalSpy told(&session_, &AlbumSession::saveFailed);
    const auto onDisk = [&] { return gameOnDisk(game->uuid()); };
    for (const bool check : {true, false}) {
      engine_.setCheckAnswer(check);
      ASSERT_EVENTUALLY(onDisk() && onDisk()->checkAnswer() == check, 8000);
    }
    ASSERT_TRUE(engine_.historyPending()) << "both writes came while the history was built";
    ASSERT_TRUE(engine_.undoStack().empty()) << "no move was made";
    ASSERT_NE(leaveToDisk(), nullptr);
    EXPECT_EQ(told.count(), 0) << (told.isEmpty() ? QString() : told[0][0].toString()).toStdString();
    EXPECT_EQ(onDisk()->undoStack().size(), 3u) << "Back wrote the history";

    history.open();
    ASSERT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
    ASSERT_EVENTUALLY(!engine_.historyPending(), 10000);
    EXPECT_EQ(engine_.undoStack().size(), 3u) << "the game reopens with its whole history";
    EXPECT_EQ(told.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(fileOf(*game) + ".damaged")) << "nothing is kept aside";
    play(1);
    ASSERT_NE(leaveToDisk(), nullptr);
    EXPECT_EQ(onDisk()->undoStack().size(), 4u) << "the next Back writes over nothing older";
    album_.files().setHistoryBuilder(GameFiles::buildFrom);
  }
}

// Back after a move made while the history is built does not wait for it:
// the album shows the play at once, a reopening meanwhile gets the play with
// the history to come, and the file is written once the history is there.
TEST_F(Session, BackAfterAMoveWaitsForNoHistory) {
  GatedHistory history;
  const SavedGameRef game = reopenedWithAMove(history);

  ASSERT_NE(session_.leave(std::nullopt), nullptr);
  EXPECT_EQ(history.built(), 0) << "Back did not wait for the history";
  EXPECT_EQ(albumGame(game->uuid())->distance(), 47) << "the album shows the play at once";
  ASSERT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
  EXPECT_EQ(answers(), 4);
  EXPECT_TRUE(engine_.historyPending());

  history.open();
  ASSERT_EVENTUALLY(!engine_.historyPending(), 10000);
  EXPECT_EQ(engine_.undoStack().size(), 4u) << "the move stands on top of the history";
  ASSERT_NE(leaveToDisk(), nullptr);
  const SavedGameRef onDisk = gameOnDisk(game->uuid());
  ASSERT_NE(onDisk, nullptr);
  EXPECT_EQ(onDisk->undoStack().size(), 4u);
  EXPECT_EQ(onDisk->distance(), 47);
}

// Another puzzle replacing the game in the engine after a move (a new game
// started from the game screen) waits neither for the history still being
// built nor for the disk: the album shows the play at once, and its file is
// written on the writer thread once the history is there.
TEST_F(Session, AGameReplacedInTheEngineIsSavedWithoutWaiting) {
  GatedHistory history;
  const SavedGameRef game = reopenedWithAMove(history);
  QSemaphore disk;
  album_.setFileWriter([&disk](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
    disk.tryAcquire(1, 10000);
    return writeStoredFile(path, content, stop);
  });

  engine_.loadSavedGame(squareBoard()->snapshotBytes(), SudokuMapType::square, SudokuAdjType::normal,
                        SudokuDifficulty::easy, {0, 1, 0, 1, 0, 1, 0, 1, 0}, {});
  EXPECT_EQ(history.built(), 0) << "the replacement did not wait for the history";
  EXPECT_EQ(albumGame(game->uuid())->distance(), 47) << "the album shows the play at once";
  EXPECT_EQ(gameOnDisk(game->uuid())->distance(), 48) << "the file is not written yet";

  history.open();
  disk.release(1000);
  album_.waitForBackgroundWrites();
  const SavedGameRef onDisk = gameOnDisk(game->uuid());
  ASSERT_NE(onDisk, nullptr);
  EXPECT_EQ(onDisk->undoStack().size(), 4u);
  EXPECT_EQ(onDisk->distance(), 47);
}

// A history that cannot be built, left after a move before it was: the file
// is kept aside before the save-back writes over it, and the player is told.
TEST_F(Session, AHistoryThatCannotBeBuiltAfterBackIsKeptAsideAndTold) {
  const SavedGameRef game = addGame(SudokuDifficulty::hard);
  const QByteArray damaged = damagedHistoryOf(game);
  GatedHistory history;
  useBuilder(history);
  QSignalSpy told(&session_, &AlbumSession::saveFailed);
  ASSERT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
  play(1);
  ASSERT_NE(session_.leave(std::nullopt), nullptr);

  history.open();
  const QString kept = fileOf(*game).section('/', -1) + ".damaged";
  ASSERT_EVENTUALLY(told.count() == 1, 10000);
  // The file written as the play was left copied the unreadable steps; it is
  // written again with the play's own moves, queued before the player is told.
  album_.waitForBackgroundWrites();
  EXPECT_EQ(told[0][0].toString(), "The undo history of your Square Hard game could not be read; its file is kept as " + kept);
  EXPECT_EQ(told[0][1].toString(), game->uuid());
  QFile copy(folder_.path() + "/" + kept);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), damaged) << "the history is kept as it was";
  const SavedGameRef onDisk = gameOnDisk(game->uuid());
  ASSERT_TRUE(onDisk) << "the game's file reads";
  EXPECT_EQ(onDisk->distance(), 47) << "the play goes on in the game's file";
}

// What a reopened game must show: its answers and the sizes of its stacks.
struct PlayShown {
  int answers;
  std::size_t undo;
  std::size_t redo;
  bool operator==(const PlayShown&) const = default;
};

void PrintTo(const PlayShown& p, std::ostream* out) {
  *out << p.answers << " answers, undo " << p.undo << ", redo " << p.redo;
}

class ReopenedGame;

// Each case plays the game so that its latest play is not the one its
// file first held, in its own way, then says what the reopened game must
// show.
struct NewerFileCase {
  const char* what;
  PlayShown (ReopenedGame::*make)(const SavedGameRef&);
};

class ReopenedGame : public Session, public testing::WithParamInterface<NewerFileCase> {
 public:
  // Two moves reach the file through the autosave; the third cannot be
  // written anywhere (a full disk), nor can the save-back; then there is
  // room again.
  PlayShown diskFullAfterTheAutosave(const SavedGameRef& game) {
    EXPECT_EQ(session_.open(game), std::nullopt);
    play(2);
    const PlayShown autosaved = shown();
    const auto onDiskUndo = [&] {
      const SavedGameRef stored = gameOnDisk(game->uuid());
      return stored ? stored->undoStack().size() : 0u;
    };
    [&] { ASSERT_EVENTUALLY(onDiskUndo() == autosaved.undo, 10000); }();
    const FileSizeLimit fullDisk(512);
    play(1);
    const PlayShown played = shown();
    QSignalSpy told(&session_, &AlbumSession::saveFailed);
    EXPECT_NE(leaveToDisk(), nullptr);
    EXPECT_EQ(told.count(), 1) << "the save-back fails";
    return played;
  }
  // The save-back fails on a full disk and the game is opened again at
  // once; the disk is freed and a move made. The retry of the failed Back
  // runs while the game is open: it must not put the older play over the
  // newer one.
  PlayShown failedBackRetriedWhileOpenAgain(const SavedGameRef& game) {
    album_.setLimits({.retryMs = 200});
    album_.setFileWriter(disk_.writer());
    const auto onDiskUndo = [&] {
      const SavedGameRef stored = gameOnDisk(game->uuid());
      return stored ? stored->undoStack().size() : 0u;
    };
    EXPECT_EQ(session_.open(game), std::nullopt);
    play(2);
    [&] { ASSERT_EVENTUALLY(onDiskUndo() == 2u, 10000); }();
    disk_.fill();
    play(1);
    QSignalSpy told(&session_, &AlbumSession::saveFailed);
    EXPECT_NE(leaveToDisk(), nullptr);
    EXPECT_EQ(told.count(), 1) << "the save-back fails";
    EXPECT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
    EXPECT_EQ(answers(), 3) << "the failed play opens";
    play(1);
    disk_.free();
    const PlayShown played = shown();
    [&] { ASSERT_EVENTUALLY(onDiskUndo() == 4u, 10000); }();
    QTest::qWait(5 * 200);
    EXPECT_EQ(onDiskUndo(), 4u) << "a retry put the older play over the newer one";
    EXPECT_NE(leaveToDisk(), nullptr);
    return played;
  }

 protected:
  // The store's writer may still call the disk until the writes end.
  ~ReopenedGame() override { album_.waitForBackgroundWrites(); }
  FillableDisk disk_;
  PlayShown shown() const { return {answers(), engine_.undoStack().size(), engine_.redoStack().size()}; }
  // Opens the game, answers `moves` cells, takes `undos` back and leaves it.
  PlayShown playAndLeave(const SavedGameRef& game, int moves, int undos) {
    EXPECT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
    play(moves);
    for (int i = 0; i < undos; ++i) engine_.undo();
    const PlayShown played = shown();
    EXPECT_NE(leaveToDisk(), nullptr);
    return played;
  }
};

TEST_P(ReopenedGame, ShowsTheLatestPlayAndWritesNothingOlderOverIt) {
  const SavedGameRef game = addGame(SudokuDifficulty::hard);
  const PlayShown latest = (this->*GetParam().make)(game);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GT(latest.undo, 2u);

  ASSERT_EQ(session_.open(albumGame(game->uuid())), std::nullopt);
  EXPECT_EQ(shown(), latest) << "the reopened game";
  ASSERT_NE(leaveToDisk(), nullptr);
  const SavedGameRef onDisk = gameOnDisk(game->uuid());
  ASSERT_NE(onDisk, nullptr);
  EXPECT_EQ(onDisk->distance(), 51 - latest.answers) << "the file after Back";
  EXPECT_EQ(onDisk->undoStack().size(), latest.undo);
  EXPECT_EQ(onDisk->redoStack().size(), latest.redo);
}

INSTANTIATE_TEST_SUITE_P(
    NewerFiles, ReopenedGame,
    testing::Values(NewerFileCase{"diskFullAfterTheAutosave", &ReopenedGame::diskFullAfterTheAutosave},
                    NewerFileCase{"failedBackRetriedWhileOpenAgain", &ReopenedGame::failedBackRetriedWhileOpenAgain}),
    [](const testing::TestParamInfo<NewerFileCase>& info) { return std::string(info.param.what); });

}  // namespace
