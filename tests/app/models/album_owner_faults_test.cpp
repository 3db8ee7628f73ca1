// ctest-labels: tsan
// The album's owner against what it cannot trust: another program's changes
// to the games folder, reads, writes, syncs and removals that fail, and a
// kill at a chosen moment (the folder copied as the kill leaves it, then
// started). Each case goes through the real store, session and owner.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "app/models/album_session.h"
#include "app/models/games_folder.h"
#include "app/models/play_journal.h"
#include "app/models/saved_game_store.h"
#include "app/models/stored_files.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/support/album_on_disk.h"
#include "tests/app/support/wait_for.h"

using namespace kivara::test;

namespace {

// The owner's access to the disk, with faults put in on the game files of
// one game, and who wrote from which thread.
class OwnerDisk {
 public:
  explicit OwnerDisk(SavedGameStore& album) : ui_(QThread::currentThread()) {
    album.setFileWriter([this](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
      _wrote();
      if (_applies(path, kGameFile) && failWrites) return _eio(path, "write");
      std::optional<QString> failure = writeStoredFile(path, content, stop);
      // The rename is done: the bytes are in place, the folder's sync then fails.
      if (!failure && _applies(path, kGameFile) && _take(syncFailuresAfterRename)) return _eio(path, "write");
      return failure;
    });
    album.setFilesWriter([this](const std::vector<StoredFileWrite>& files) {
      _wrote();
      return writeStoredFiles(files);
    });
    album.files().setFileReader([this](const QString& path, qint64 maxBytes) {
      if (_applies(path, kGameFile) && _take(readFailures))
        return StoredFileRead{StoredFileRead::Status::refused, {}, QStringLiteral("Input/output error")};
      return readStoredFile(path, maxBytes);
    });
    album.files().setFileRemover([this](const QString& path) {
      if (_applies(path, kGameFile) && failRemovals) return _eio(path, "remove");
      return removeStoredFile(path);
    });
  }

  void only(const QString& uuid) {
    std::lock_guard lock(mutex_);
    uuid_ = uuid;
  }
  std::atomic<int> syncFailuresAfterRename{0};
  std::atomic<int> readFailures{0};
  std::atomic<bool> failRemovals{false};
  std::atomic<bool> failWrites{false};
  std::atomic<int> uiThreadWrites{0};
  std::atomic<int> writes{0};

 private:
  inline static const QString kGameFile = QStringLiteral(".kvrjson");
  bool _applies(const QString& path, const QString& suffix) {
    std::lock_guard lock(mutex_);
    return !uuid_.isEmpty() && QFileInfo(path).fileName() == uuid_ + suffix;
  }
  static bool _take(std::atomic<int>& count) {
    for (int left = count; left > 0; left = count)
      if (count.compare_exchange_weak(left, left - 1)) return true;
    return false;
  }
  static std::optional<QString> _eio(const QString& path, const char* what) {
    return QStringLiteral("Could not %1 %2: Input/output error").arg(what, QFileInfo(path).fileName());
  }
  void _wrote() {
    ++writes;
    if (QThread::currentThread() == ui_) ++uiThreadWrites;
  }

  QThread* const ui_;
  std::mutex mutex_;
  QString uuid_;
};

class OwnerFaults : public testing::Test {
 protected:
  OwnerFaults() {
    // Every game is long: its play goes to a journal, a few moves at most.
    album_.setLimits({.journalFromBytes = 1, .maxJournalBytes = 64 * 1024, .retryMs = 200});
  }
  ~OwnerFaults() override {
    album_.waitForBackgroundWrites();
    engine_.dispose();
  }

  // A game of `steps` undo steps, saved and read back as at a start.
  SavedGameRef savedGame(int steps = 8) {
    const SavedGameRef game = gameWithHistory(steps);
    EXPECT_EQ(album_.save(game), std::nullopt);
    settle();
    reload();
    return albumGame(game->uuid());
  }
  void settle() {
    QCoreApplication::processEvents();
    album_.waitForBackgroundWrites();
    QCoreApplication::processEvents();
  }
  void reload() {
    QFuture<void> loading = album_.load();
    ASSERT_EVENTUALLY(loading.isFinished(), 20000);
    QCoreApplication::processEvents();
  }
  SavedGameRef albumGame(const QString& uuid) const {
    for (const SavedGameRef& game : album_.games())
      if (game->uuid() == uuid) return game;
    return nullptr;
  }
  // Opens the game and waits until its history is the engine's.
  void openWhole(const SavedGameRef& game) {
    ASSERT_EQ(session_.open(game), std::nullopt);
    ASSERT_EVENTUALLY(!engine_.historyPending(), 10000);
  }
  void play(int count) {
    for (int cell = 0, placed = 0; cell < 81 && placed < count; ++cell)
      if (kSquarePuzzle[cell] == 0 && engine_.cell(cell)->userAnswer == 0) {
        engine_.setUserAnswer(cell, kSquareSolution[cell]);
        ++placed;
      }
  }
  int answers() const {
    int placed = 0;
    for (int cell = 0; cell < 81; ++cell) placed += kSquarePuzzle[cell] == 0 && engine_.cell(cell)->userAnswer != 0;
    return placed;
  }
  // The autosave's put, written or failed before this returns.
  void autosave() {
    album_.putPlay(session_.gameInPlay());
    settle();
  }
  QString pathOf(const QString& uuid, const QString& suffix) const { return folder_.path() + "/" + uuid + suffix; }
  QByteArray gameFileBytes(const QString& uuid) const {
    QFile file(pathOf(uuid, ".kvrjson"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Another program replaces the game's file by `game` written at
  // `revision`: to a temporary file, then renamed into place.
  void replacedByAnotherProgram(const SavedGame& game, qint64 revision) {
    ASSERT_EQ(writeStoredFile(pathOf(game.uuid(), ".kvrjson"), game.toFileText({.revision = revision}).text),
              std::nullopt);
  }
  // The games folder as a kill now leaves it, started: the game as that
  // start has it, its history held; null when the start does not list it.
  SavedGameRef startAfterAKill(const QString& uuid) {
    QTemporaryDir copy;
    const QDir from(folder_.path());
    for (const QString& name : from.entryList(QDir::Files | QDir::Hidden))
      QFile::copy(from.filePath(name), copy.filePath(name));
    setGamesFolderForTests(copy.path());
    bool listed = false;
    for (const SavedGameRef& game : albumOnDisk()) listed |= game->uuid() == uuid;
    const SavedGameRef whole = listed ? gameOnDisk(uuid) : nullptr;
    setGamesFolderForTests(folder_.path());
    return whole;
  }

  GamesFolder folder_;
  SavedGameStore album_;
  OwnerDisk disk_{album_};
  ThumbnailCache thumbnails_;
  PuzzleEngine engine_;
  AlbumSession session_{engine_, album_, thumbnails_};
};

// ---- Another program's copy, put in place while Kivara runs -------------

// `game` with `answers` more cells answered and `steps` undo steps: the
// copy another program (a sync tool, a backup put back) puts in place.
SavedGame anotherCopyOf(const SavedGame& game, int answers, int steps) {
  PuzzleEngine engine;
  engine.loadSavedGame(game.puzzleBytes(), game.mapType(), game.adjType(), game.difficulty(), game.colorMap(), {});
  for (int cell = 0, placed = 0; cell < 81 && placed < answers; ++cell)
    if (kSquarePuzzle[cell] == 0) {
      engine.setUserAnswer(cell, kSquareSolution[cell]);
      ++placed;
    }
  const QByteArray bytes = *engine.snapshotBytes();
  engine.dispose();
  std::vector<UndoEntryRef> undo;
  for (int i = 0; i < steps; ++i)
    undo.push_back(std::make_shared<const UndoEntry>(UndoEntry{bytes, 20 + i, SudokuMarker::pen, false, false}));
  return SavedGame(SavedGameFields{.uuid = game.uuid(),
                                   .created = game.created(),
                                   .distance = game.distance() - answers,
                                   .puzzleBytes = bytes,
                                   .colorMap = game.colorMap(),
                                   .elapsedSeconds = 600,
                                   .undoStack = std::move(undo)});
}

struct OtherCopyCase {
  const char* what;
  int revisionStep;  // the copy's revision against the file's
  bool offThread;    // the game's history is built on the pool (a long game)
};

class AnotherProgramsCopy : public OwnerFaults, public testing::WithParamInterface<OtherCopyCase> {};

// The album read the file at the start; another program then put its copy
// there. Opened, the game shows the copy (never the one read before), and
// Back writes nothing over the copy's bytes unread: the file keeps its
// board and history.
TEST_P(AnotherProgramsCopy, OpensAsTheFileIsNowAndKeepsItsHistory) {
  const OtherCopyCase& c = GetParam();
  session_.setHistoryOffThreadBytes(c.offThread ? 1 : 1 << 30);
  const SavedGameRef game = savedGame(8);
  const qint64 revision = game->history().file()->revision;
  const SavedGame copy = anotherCopyOf(*game, 2, 13);
  ASSERT_NO_FATAL_FAILURE(replacedByAnotherProgram(copy, revision + c.revisionStep));
  QSignalSpy told(&session_, &AlbumSession::saveFailed);

  ASSERT_NO_FATAL_FAILURE(openWhole(albumGame(game->uuid())));
  QCoreApplication::processEvents();
  EXPECT_EQ(answers(), 2) << "the board of the file as it is now";
  EXPECT_EQ(engine_.undoStack().size(), 13u) << "its history";
  EXPECT_EQ(told.count(), 0) << (told.isEmpty() ? "" : told[0][0].toString().toStdString());

  ASSERT_NE(session_.leave(std::nullopt), nullptr);
  settle();
  const SavedGameRef onDisk = gameOnDisk(game->uuid());
  ASSERT_NE(onDisk, nullptr);
  EXPECT_EQ(onDisk->distance(), copy.distance());
  EXPECT_EQ(onDisk->undoStack().size(), 13u) << "the copy's history is not written over";
  EXPECT_EQ(albumGame(game->uuid())->distance(), copy.distance()) << "the album shows it";
}

INSTANTIATE_TEST_SUITE_P(
    OwnerFaults, AnotherProgramsCopy,
    testing::Values(OtherCopyCase{"aNewerCopyOfALongGame", 1, true}, OtherCopyCase{"aNewerCopyOfAShortGame", 1, false},
                    OtherCopyCase{"anOlderBackupOfALongGame", -1, true},
                    OtherCopyCase{"anOlderBackupOfAShortGame", -1, false},
                    OtherCopyCase{"anotherCopyAtTheSameRevision", 0, true}),
    [](const testing::TestParamInfo<OtherCopyCase>& info) { return std::string(info.param.what); });

// A file without a revision (another writer's) replaced by other bytes of
// the same size, its stacks shifted by a byte: the stacks' places the album
// read at the start are not reused; the game opens as the file now is.
TEST_F(OwnerFaults, AFileWithoutARevisionReplacedByBytesOfTheSameSizeIsReadAgain) {
  session_.setHistoryOffThreadBytes(1 << 30);
  const SavedGameRef made = gameWithHistory(4);
  const QString path = pathOf(made->uuid(), ".kvrjson");
  const QByteArray before = made->toFileText({}).text;
  ASSERT_EQ(writeStoredFile(path, before), std::nullopt);
  reload();
  ASSERT_TRUE(albumGame(made->uuid()));
  // One byte more before the stacks, one less in them.
  QByteArray after = before;
  after.replace("\"elapsedSeconds\":0,", "\"elapsedSeconds\":10,");
  const qsizetype flag = after.indexOf("\"d\":false");
  ASSERT_GT(flag, 0);
  after.replace(flag, 9, "\"d\":true");
  ASSERT_EQ(after.size(), before.size());
  ASSERT_NE(after, before);
  ASSERT_EQ(writeStoredFile(path, after), std::nullopt);

  QSignalSpy told(&session_, &AlbumSession::saveFailed);
  ASSERT_NO_FATAL_FAILURE(openWhole(albumGame(made->uuid())));
  ASSERT_EQ(engine_.undoStack().size(), 4u);
  EXPECT_TRUE(engine_.undoStack()[0]->digitAssistant) << "the steps as the file holds them now";
  EXPECT_EQ(engine_.elapsedSeconds(), 10);
  EXPECT_EQ(told.count(), 0) << (told.isEmpty() ? "" : told[0][0].toString().toStdString());
  session_.abandon();
}

// ---- A journal beside a file of a later revision, at a start ------------

struct LaterFileCase {
  const char* what;
  // Changes the journal left by a kill, or the file beside it.
  std::function<void(QByteArray& file, QByteArray& journal)> change;
  bool removed;  // the file holds the journal's last step where the play had it
};

const LaterFileCase kLaterFiles[] = {
    {"a bit of the journal's revision changed",
     [](QByteArray&, QByteArray& journal) {
       const qsizetype at = journal.indexOf("\"revision\":") + 11;
       journal[at] = char(journal[at] - 1);
     },
     false},
    {"a journal revision of 2^63",
     [](QByteArray&, QByteArray& journal) {
       const qsizetype at = journal.indexOf("\"revision\":") + 11;
       journal.replace(at, journal.indexOf(',', at) - at, "9223372036854775808");
     },
     false},
    {"a journal revision of 2^64 - 1",
     [](QByteArray&, QByteArray& journal) {
       const qsizetype at = journal.indexOf("\"revision\":") + 11;
       journal.replace(at, journal.indexOf(',', at) - at, "18446744073709551615");
     },
     false},
    // Another machine's whole write of the game arrived through a synced
    // folder: a later revision, without this run's last moves.
    {"the file's revision raised by another machine's write",
     [](QByteArray& file, QByteArray&) {
       const qsizetype at = file.lastIndexOf("\"revision\":") + 11;
       file.replace(at, file.indexOf('}', at) - at, QByteArray::number(file.mid(at, file.indexOf('}', at) - at).toLongLong() + 1));
     },
     false},
    // A whole write with the journal's play in it, cut short before the
    // journal went.
    {"the file written whole with the journal's play",
     [](QByteArray& file, QByteArray& journal) {
       JoinedPlay joined = joinPlayJournal(std::string_view(file.constData(), file.size()),
                                           std::string_view(journal.constData(), journal.size()));
       ASSERT_EQ(joined.outcome, JoinedPlay::Outcome::joined);
       file = joined.text;
     },
     true},
};

TEST_F(OwnerFaults, AJournalBesideALaterFileIsRemovedOnlyWhenTheFileHoldsItsLastStep) {
  for (const LaterFileCase& c : kLaterFiles) {
    SCOPED_TRACE(c.what);
    const SavedGameRef game = savedGame(20);
    ASSERT_NO_FATAL_FAILURE(openWhole(game));
    play(1);
    autosave();
    session_.abandon();
    const QString filePath = pathOf(game->uuid(), ".kvrjson"), journalPath = pathOf(game->uuid(), kPlayJournalSuffix);
    ASSERT_TRUE(QFileInfo::exists(journalPath)) << "the play is in its journal";
    QByteArray file = readStoredFile(filePath, kMaxStoredGameBytes).bytes;
    QByteArray journal = readStoredFile(journalPath, kMaxStoredGameBytes).bytes;
    c.change(file, journal);
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    // The kill: the folder as the run left it, then changed, then started.
    QTemporaryDir copy;
    ASSERT_EQ(writeStoredFile(copy.filePath(game->uuid() + ".kvrjson"), file), std::nullopt);
    ASSERT_EQ(writeStoredFile(copy.filePath(game->uuid() + kPlayJournalSuffix), journal), std::nullopt);
    setGamesFolderForTests(copy.path());
    {
      SavedGameStore started;
      QSignalSpy keptAside(&started, &SavedGameStore::playJournalsKeptAside);
      QFuture<void> loading = started.load();
      ASSERT_EVENTUALLY(loading.isFinished(), 20000);
      QCoreApplication::processEvents();
      EXPECT_EQ(started.games().size(), 1u);
      EXPECT_FALSE(QFileInfo::exists(copy.filePath(game->uuid() + kPlayJournalSuffix))) << "no journal joined later";
      EXPECT_EQ(QFileInfo::exists(copy.filePath(game->uuid() + kPlayJournalSuffix + ".damaged")), !c.removed);
      EXPECT_EQ(keptAside.count(), c.removed ? 0 : 1) << "the player is told of a play kept aside";
      EXPECT_EQ(readStoredFile(copy.filePath(game->uuid() + ".kvrjson"), kMaxStoredGameBytes).bytes, file)
          << "the file stays as it was";
    }
    setGamesFolderForTests(folder_.path());
  }
}

// ---- The file of the open long game deleted by another program ----------

TEST_F(OwnerFaults, ALongGameWhoseFileIsDeletedWhileItIsPlayedIsBackAfterAKill) {
  const SavedGameRef game = savedGame(12);
  ASSERT_NO_FATAL_FAILURE(openWhole(game));
  play(2);
  autosave();
  ASSERT_TRUE(QFile::remove(pathOf(game->uuid(), ".kvrjson")));
  play(2);
  autosave();
  const std::size_t played = engine_.undoStack().size();
  ASSERT_EQ(played, 16u);
  ASSERT_TRUE(album_.unsavedPlays().empty()) << "the play was said to be on disk";

  const SavedGameRef started = startAfterAKill(game->uuid());
  ASSERT_NE(started, nullptr) << "the game is back after the kill";
  EXPECT_EQ(started->undoStack().size(), played) << "with every move";
  session_.abandon();
}

// ---- A failed folder sync after a rename; a read that fails ------------

// Back writes the file whole; its rename happens, and the folder's sync
// after it fails. The moves made after, each said to be on disk, are all
// there at the next start.
TEST_F(OwnerFaults, AFailedFolderSyncAfterARenameCostsNoAcknowledgedPlay) {
  // Long enough that the moves after stay in its journal.
  const SavedGameRef game = savedGame(40);
  disk_.only(game->uuid());
  ASSERT_NO_FATAL_FAILURE(openWhole(game));
  play(1);
  disk_.syncFailuresAfterRename = 1;
  ASSERT_NE(session_.leave(std::nullopt), nullptr);
  settle();
  ASSERT_EQ(disk_.syncFailuresAfterRename, 0) << "the sync failed";
  ASSERT_NO_FATAL_FAILURE(openWhole(album_.latestOf(albumGame(game->uuid()))));
  for (int i = 0; i < 3; ++i) {
    play(1);
    autosave();
  }
  ASSERT_TRUE(album_.unsavedPlays().empty());
  const std::size_t acknowledged = engine_.undoStack().size();
  ASSERT_EQ(acknowledged, 44u);
  ASSERT_TRUE(QFileInfo::exists(pathOf(game->uuid(), kPlayJournalSuffix))) << "the moves are in the journal";

  const SavedGameRef started = startAfterAKill(game->uuid());
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->undoStack().size(), acknowledged) << "every play acknowledged";
  session_.abandon();
}

// Back before the history is built: the play stands on the file, which the
// whole write must read; that read fails (EIO). The play is not taken for
// one older than its file: it is told as a failure and written once the
// file reads again.
TEST_F(OwnerFaults, AReadThatFailsAtTheWholeWriteIsAFailureNeverASuccess) {
  album_.setLimits({.retryMs = 200});  // a short game: written whole
  const SavedGameRef game = savedGame(6);
  disk_.only(game->uuid());
  QSemaphore gate;
  std::atomic<bool> read = false;  // the history's bytes were read
  album_.files().setHistoryBuilder([&gate, &read](const QString& path, const QByteArray& text,
                                                  const GameHistory::InFile& at) {
    read = true;
    gate.tryAcquire(1, 10000);
    return GameFiles::buildFrom(path, text, at);
  });
  session_.setHistoryOffThreadBytes(1);
  ASSERT_EQ(session_.open(game), std::nullopt);
  play(1);
  QSignalSpy told(&session_, &AlbumSession::saveFailed);
  ASSERT_EVENTUALLY(read.load(), 10000);
  disk_.readFailures = 1;
  ASSERT_NE(session_.leave(std::nullopt), nullptr);
  ASSERT_EVENTUALLY((QCoreApplication::processEvents(), told.count() == 1), 10000);
  EXPECT_TRUE(told[0][0].toString().contains("Input/output error")) << told[0][0].toString().toStdString();
  gate.release(10);
  ASSERT_EVENTUALLY((QCoreApplication::processEvents(), album_.unsavedPlays().empty()), 10000);
  settle();
  const SavedGameRef onDisk = gameOnDisk(game->uuid());
  ASSERT_NE(onDisk, nullptr);
  EXPECT_EQ(onDisk->undoStack().size(), 7u) << "the move is in the file";
}

// ---- Removals ----------------------------------------------------------

// The files cannot be removed (a read-only folder): the game stays with the
// play put just before the removal, in the album and in its file.
TEST_F(OwnerFaults, ARemovalThatFailsKeepsTheNewestPlay) {
  const SavedGameRef game = savedGame(8);
  disk_.only(game->uuid());
  disk_.failRemovals = true;
  ASSERT_NO_FATAL_FAILURE(openWhole(game));
  play(2);
  const SavedGameRef left = session_.leave(std::nullopt);
  ASSERT_NE(left, nullptr);
  std::optional<std::optional<QString>> removal;
  album_.deleteGame(game->uuid(), [&removal](const std::optional<QString>& failure) { removal = failure; });
  ASSERT_EVENTUALLY((QCoreApplication::processEvents(), removal.has_value()), 10000);
  ASSERT_TRUE(removal->has_value()) << "the removal failed";
  settle();
  const SavedGameRef listed = albumGame(game->uuid());
  ASSERT_NE(listed, nullptr) << "the game is back";
  EXPECT_EQ(listed->distance(), left->distance()) << "with the newest play";
  const SavedGameRef onDisk = gameOnDisk(game->uuid());
  ASSERT_NE(onDisk, nullptr);
  EXPECT_EQ(onDisk->undoStack().size(), 10u) << "its file holds the newest play";
}

struct DeletedInPlayCase {
  const char* what;
  bool removalDoneFirst;  // the removal ends before Back
};

class TheGameInPlayDeleted : public OwnerFaults, public testing::WithParamInterface<DeletedInPlayCase> {};

// The game in play deleted from the list that Add to Album opens, then
// Back: it is never listed again, the player is told, and no board picture
// of it stays.
TEST_P(TheGameInPlayDeleted, ThenBackNeverListsItAgain) {
  const SavedGameRef game = savedGame(8);
  ASSERT_NO_FATAL_FAILURE(openWhole(game));
  play(2);
  QSignalSpy told(&session_, &AlbumSession::saveFailed);
  bool removed = false;
  album_.deleteGame(game->uuid(), [&removed](const std::optional<QString>& failure) { removed = !failure; });
  if (GetParam().removalDoneFirst) ASSERT_EVENTUALLY((QCoreApplication::processEvents(), removed), 10000);
  session_.leave(QByteArray("a board picture"));
  ASSERT_EVENTUALLY((QCoreApplication::processEvents(), removed), 10000);
  settle();
  EXPECT_EQ(albumGame(game->uuid()), nullptr) << "never listed again";
  EXPECT_EQ(album_.latestOf(game), nullptr) << "nor opened";
  ASSERT_EVENTUALLY((QCoreApplication::processEvents(), told.count() == 1), 10000);
  EXPECT_EQ(told[0][0].toString(), AlbumSession::deletedText(playerNameOf(*game)));
  EXPECT_TRUE(QDir(folder_.path()).entryList({game->uuid() + "*"}, QDir::Files | QDir::Hidden).isEmpty())
      << "no file of the game stays, its picture included";
  reload();
  EXPECT_EQ(albumGame(game->uuid()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(OwnerFaults, TheGameInPlayDeleted,
                         testing::Values(DeletedInPlayCase{"removalDoneBeforeBack", true},
                                         DeletedInPlayCase{"backWhileTheRemovalRuns", false}),
                         [](const testing::TestParamInfo<DeletedInPlayCase>& info) { return std::string(info.param.what); });

// ---- The UI thread never writes ------------------------------------------

// A new game (an import, the editor, the new-game flow) is saved: its file
// is written on the owner's thread, never on the UI thread, and never with
// a sync of the whole file system (the batch writer).
TEST_F(OwnerFaults, SaveWritesNothingOnTheUIThread) {
  const SavedGameRef game = gameWithHistory(3);
  ASSERT_EQ(album_.save(game), std::nullopt);
  EXPECT_NE(albumGame(game->uuid()), nullptr) << "listed at once";
  settle();
  EXPECT_EQ(disk_.uiThreadWrites, 0);
  EXPECT_EQ(disk_.writes, 1) << "one file written, no batch";
  ASSERT_NE(gameOnDisk(game->uuid()), nullptr);
}

// ---- The flush at quit ---------------------------------------------------

// Fails every write of one game's files, its journal included, as a full
// disk does, until freed.
GameFiles::FileWriter fullDiskFor(const QString& uuid, std::atomic<bool>& full) {
  return [uuid, &full](const QString& path, const QByteArray& content,
                       const std::atomic<bool>* stop) -> std::optional<QString> {
    if (full && QFileInfo(path).fileName().startsWith(uuid))
      return QStringLiteral("Could not write %1: No space left on device").arg(QFileInfo(path).fileName());
    return writeStoredFile(path, content, stop);
  };
}

struct QuitCase {
  const char* what;
  GameFiles::Limits limits;
  int steps;  // the game's undo steps on disk
};

class TheFlushAtQuit : public OwnerFaults, public testing::WithParamInterface<QuitCase> {};

// Back failed on a full disk; the disk is free again before the quit, long
// before the next retry. The flush at quit tries the play again at once, and
// it reaches the disk.
TEST_P(TheFlushAtQuit, TriesAFailedPlayAgainAtOnce) {
  const QuitCase& c = GetParam();
  album_.setLimits(c.limits);
  const SavedGameRef game = savedGame(c.steps);
  std::atomic<bool> full = false;
  album_.setFileWriter(fullDiskFor(game->uuid(), full));
  ASSERT_NO_FATAL_FAILURE(openWhole(game));
  play(1);
  full = true;
  ASSERT_NE(session_.leave(std::nullopt), nullptr);
  settle();
  ASSERT_EQ(album_.unsavedPlays().size(), 1u) << "Back failed";
  full = false;

  QElapsedTimer quit;
  quit.start();
  const std::vector<GameFiles::Unsaved> unsaved = session_.writeUnsavedPlay();
  EXPECT_LT(quit.elapsed(), c.limits.retryMs / 2) << "the flush did not wait for the retry";
  EXPECT_TRUE(unsaved.empty());
  const SavedGameRef started = startAfterAKill(game->uuid());
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->undoStack().size(), static_cast<std::size_t>(c.steps) + 1) << "the play is on disk";
}

INSTANTIATE_TEST_SUITE_P(
    OwnerFaults, TheFlushAtQuit,
    testing::Values(QuitCase{"aShortGame", {.retryMs = 60000}, 6},
                    QuitCase{"aLongGame", {.journalFromBytes = 1, .maxJournalBytes = 64 * 1024, .retryMs = 60000}, 40}),
    [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.what); });

// Back from a long game, its play's write still to come at the quit (the
// journal's write held until the flush has begun): the flush leaves the play
// in its journal, the long file as it was, and the next start joins it.
TEST_F(OwnerFaults, ALongGamesLastPlayAtQuitStaysInItsJournal) {
  const SavedGameRef game = savedGame(40);
  ASSERT_NO_FATAL_FAILURE(openWhole(game));
  const QByteArray fileBefore = gameFileBytes(game->uuid());
  std::atomic<bool> quitting = false;
  album_.setFileWriter([&quitting, journal = game->uuid() + kPlayJournalSuffix](
                           const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
    if (QFileInfo(path).fileName() == journal) {
      // Until the flush has surely begun: it is called right after the flag.
      for (int waited = 0; !quitting && waited < 10000; waited += 5) QThread::msleep(5);
      QThread::msleep(200);
    }
    return writeStoredFile(path, content, stop);
  });
  play(1);
  ASSERT_NE(session_.leave(std::nullopt), nullptr);
  quitting = true;
  EXPECT_TRUE(session_.writeUnsavedPlay().empty());

  EXPECT_TRUE(QFileInfo::exists(pathOf(game->uuid(), kPlayJournalSuffix))) << "the play is in its journal";
  EXPECT_TRUE(gameFileBytes(game->uuid()) == fileBefore) << "the long file is not written whole at quit";
  const SavedGameRef started = startAfterAKill(game->uuid());
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->undoStack().size(), 41u) << "the next start joins the journal";
}

// ---- Plays that differ only in their clock -------------------------------

struct ClockOnlyCase {
  const char* what;
  void (*change)(SavedGameFields&);
  int seconds;   // on the clock since the play before
  bool written;  // an ongoing play written at once
};

const ClockOnlyCase kClockOnlyCases[] = {
    {"theClockAlone", [](SavedGameFields&) {}, 1, false},
    {"theClockAloneOnceItHasRunAWhile", [](SavedGameFields&) {}, GameFiles::kClockOnlySeconds, true},
    {"theColours", [](SavedGameFields& f) { f.colorMap = {1, 0, 1, 0, 1, 0, 1, 0, 1}; }, 1, true},
    {"theDigitAssistant", [](SavedGameFields& f) { f.digitAssistant = true; }, 1, true},
    {"theAnswerCheck", [](SavedGameFields& f) { f.checkAnswer = true; }, 1, true},
    {"theWonFlag", [](SavedGameFields& f) { f.userHasWon = true; }, 1, true},
};

// An autosave that differs from the play before only in its clock waits a
// while; any other change, with the clock on by a second, is written at
// once.
TEST_F(OwnerFaults, OnlyAChangeOfTheClockAloneWaits) {
  for (const ClockOnlyCase& c : kClockOnlyCases) {
    SCOPED_TRACE(c.what);
    const SavedGameRef game = savedGame(4);
    SavedGameFields fields = game->fields();
    fields.elapsedSeconds = 100;
    const GameHistoryRef history = std::make_shared<const GameHistory>(game->history());
    const auto first = std::make_shared<const SavedGame>(fields, history);
    album_.putPlay(first);
    settle();
    ASSERT_EQ(gameOnDisk(game->uuid())->elapsedSeconds(), 100);
    c.change(fields);
    fields.elapsedSeconds += c.seconds;
    const auto next = std::make_shared<const SavedGame>(fields, history);
    bool told = false;
    album_.putPlay(next, [&told](const GameFiles::Outcome& outcome) { told = !outcome.failure; });
    ASSERT_EVENTUALLY(told, 10000);
    settle();
    const SavedGameRef onDisk = gameOnDisk(game->uuid());
    ASSERT_NE(onDisk, nullptr);
    const SavedGame& expected = c.written ? *next : *first;
    EXPECT_EQ(onDisk->elapsedSeconds(), expected.elapsedSeconds());
    EXPECT_EQ(onDisk->colorMap(), expected.colorMap());
    EXPECT_EQ(onDisk->digitAssistant(), expected.digitAssistant());
    EXPECT_EQ(onDisk->checkAnswer(), expected.checkAnswer());
    EXPECT_EQ(onDisk->userHasWon(), expected.userHasWon());
  }
}

// ---- A puzzle started from the game screen ------------------------------

// A puzzle loaded from the game screen (an import, the editor) replaces the
// opened game and is saved as an album game of its own; a failed write of
// its play is told while it is played.
TEST_F(OwnerFaults, AFailedWriteOfAPuzzleStartedFromTheGameScreenIsToldWhileItIsPlayed) {
  const SavedGameRef opened = savedGame(8);
  ASSERT_NO_FATAL_FAILURE(openWhole(opened));
  const SavedGameRef imported = makeGame({.difficulty = SudokuDifficulty::easy});
  engine_.loadSavedGame(imported->puzzleBytes(), imported->mapType(), imported->adjType(), imported->difficulty(),
                        imported->colorMap(), {});
  ASSERT_EQ(album_.save(imported), std::nullopt);
  session_.replacedBy(imported);
  settle();
  disk_.only(imported->uuid());
  disk_.failWrites = true;
  QSignalSpy told(&session_, &AlbumSession::saveFailed);
  play(1);
  ASSERT_EQ(session_.gameInPlay()->uuid(), imported->uuid());
  autosave();
  ASSERT_EVENTUALLY((QCoreApplication::processEvents(), told.count() == 1), 10000);
  EXPECT_TRUE(told[0][0].toString().contains(AlbumSession::reasonOf("Could not write x: Input/output error")))
      << told[0][0].toString().toStdString();
  EXPECT_EQ(told[0][1].toString(), opened->uuid()) << "told where the game was opened";
  disk_.failWrites = false;
  session_.abandon();
}

}  // namespace
