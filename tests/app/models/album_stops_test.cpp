// The album stopped at any moment: random plays of a few games (moves, undos
// and redos, autosaves, Back, reopening, deleting, a puzzle imported from the
// game screen, quitting and starting again), random changes by another
// program (a newer or an older copy of a game's file put in place, the file
// or its journal deleted) and failures put into the owner's disk (a full
// disk, a read that fails, a folder sync that fails after its rename), with
// the games folder copied from inside the file writer before and after every
// write, as a kill at that moment would leave it. Each copy is then started
// as the next run starts: it holds, for every game, the last play the
// program said was on disk or a newer one (or the other program's version
// when it came later), never an older one, never a game whose removal was
// done, never one game twice, and never a game that no play made; a play
// the program did not keep was told.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "app/models/album_session.h"
#include "app/models/game_file_text.h"
#include "app/models/games_folder.h"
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

// What the program had said was on disk: for each game the clock of its
// last play acknowledged, and the games whose removal was done.
struct AcknowledgedPlays {
  std::map<QString, int> clocks;
  std::set<QString> deleted;
};

// The games folder as a kill at one moment leaves it.
struct KillStop {
  QString moment;
  std::unique_ptr<QTemporaryDir> copy;
  AcknowledgedPlays acknowledged;
};

// A failure put into the owner's disk, for its next write or read.
enum class DiskFault { none, fullDisk, syncAfterRename, readFails };

// Copies the folder at every write boundary of the owner's file writer, on
// the writer thread, with what was acknowledged by then.
class KillStops {
 public:
  explicit KillStops(QString folder) : folder_(std::move(folder)) {}

  GameFiles::FileWriter writer() {
    return [this](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
      take("before writing " + QFileInfo(path).fileName());
      const auto failed = [&path](const char* reason) {
        return std::optional<QString>(QStringLiteral("Could not write %1: %2").arg(QFileInfo(path).fileName(), reason));
      };
      if (_take(DiskFault::fullDisk)) return failed("No space left on device");
      std::optional<QString> failure = writeStoredFile(path, content, stop);
      take("after writing " + QFileInfo(path).fileName());
      if (!failure && _take(DiskFault::syncAfterRename)) return failed("Input/output error");
      return failure;
    };
  }
  GameFiles::FileReader reader() {
    return [this](const QString& path, qint64 maxBytes) {
      if (_take(DiskFault::readFails))
        return StoredFileRead{StoredFileRead::Status::refused, {}, QStringLiteral("Input/output error")};
      return readStoredFile(path, maxBytes);
    };
  }
  void arm(DiskFault fault) { fault_ = fault; }
  // Also at a moment the test chooses (between two steps, a write under way).
  void take(const QString& moment) {
    std::lock_guard lock(mutex_);
    KillStop stop{moment, std::make_unique<QTemporaryDir>(), acknowledged_};
    const QDir from(folder_);
    for (const QString& name : from.entryList(QDir::Files | QDir::Hidden))
      QFile::copy(from.filePath(name), stop.copy->filePath(name));
    taken_.push_back(std::move(stop));
  }
  void acknowledge(const QString& uuid, int clock) {
    std::lock_guard lock(mutex_);
    int& known = acknowledged_.clocks[uuid];
    known = std::max(known, clock);
  }
  // A removal asked: from then on the game may be gone; once it is done it
  // must be.
  void removing(const QString& uuid) {
    std::lock_guard lock(mutex_);
    acknowledged_.clocks.erase(uuid);
  }
  void acknowledgeDeleted(const QString& uuid) {
    std::lock_guard lock(mutex_);
    acknowledged_.deleted.insert(uuid);
  }
  // Another program changed the game's files: what was acknowledged of it
  // is theirs to keep or lose now.
  void changedByAnotherProgram(const QString& uuid) { removing(uuid); }
  // The stops taken, for a new album: nothing acknowledged any more.
  std::vector<KillStop> takenForANewAlbum() {
    std::lock_guard lock(mutex_);
    acknowledged_ = {};
    return std::exchange(taken_, {});
  }

 private:
  bool _take(DiskFault fault) {
    DiskFault armed = fault;
    return fault_.compare_exchange_strong(armed, DiskFault::none);
  }

  const QString folder_;
  std::atomic<DiskFault> fault_{DiskFault::none};
  std::mutex mutex_;
  AcknowledgedPlays acknowledged_;
  std::vector<KillStop> taken_;
};

enum class PlayStep {
  move, undo, redo, autosave, back, reopen, remove, import, quit,
  // Another program's changes, and a failure of the disk.
  newerCopy, olderCopy, fileDeleted, journalDeleted, diskFault
};

// One run of the program on the folder: its album, engine and session.
struct AlbumRun {
  explicit AlbumRun(KillStops& stops) {
    album.setFileWriter(stops.writer());
    album.files().setFileReader(stops.reader());
    QObject::connect(&album, &SavedGameStore::playSuperseded, &album,
                     [this](const QString& uuid, const QString&) { superseded.insert(uuid); });
    // Every game's play goes to a journal, a journal past a few moves has
    // the file written whole, and every history is built on the pool.
    album.setLimits({.journalFromBytes = 1, .maxJournalBytes = 24 * 1024, .retryMs = 200});
    session.setHistoryOffThreadBytes(1);
  }
  ~AlbumRun() { engine.dispose(); }

  SavedGameStore album;
  std::set<QString> superseded;  // the games told that a play of theirs was not kept
  ThumbnailCache thumbnails;
  PuzzleEngine engine;
  AlbumSession session{engine, album, thumbnails};
};

class AlbumStops : public testing::Test {
 protected:
  void start() {
    run_ = std::make_unique<AlbumRun>(stops_);
    QFuture<void> loading = run_->album.load();
    ASSERT_EVENTUALLY(loading.isFinished(), 20000);
    QCoreApplication::processEvents();
  }
  // Every play put or left so far is on disk: the last clock of each game
  // is acknowledged.
  void settle() {
    QCoreApplication::processEvents();  // the session's own autosave may put a play
    run_->album.waitForBackgroundWrites();
    // A play that failed is written again a little later.
    ASSERT_EVENTUALLY((QCoreApplication::processEvents(), run_->album.unsavedPlays().empty()), 10000);
    run_->album.waitForBackgroundWrites();
    QCoreApplication::processEvents();
    acknowledgePut();
  }
  // The plays put are on disk, but those told as not kept.
  void acknowledgePut() {
    for (const auto& [uuid, clock] : put_)
      if (!run_->superseded.count(uuid)) stops_.acknowledge(uuid, clock);
    for (const QString& uuid : std::exchange(run_->superseded, {})) changedByAnotherProgram(uuid);
  }
  // What was put of the game is the other program's to keep or lose now.
  void changedByAnotherProgram(const QString& uuid) {
    put_.erase(uuid);
    stops_.changedByAnotherProgram(uuid);
  }
  // A game of the album whose file is there now, if any.
  std::optional<QString> gameWithAFile(std::mt19937& random) const {
    const std::vector<SavedGameRef>& games = run_->album.games();
    if (games.empty()) return std::nullopt;
    const QString uuid = games[random() % games.size()]->uuid();
    if (!QFileInfo::exists(folder_.path() + "/" + uuid + ".kvrjson")) return std::nullopt;
    return uuid;
  }
  // Another program puts its copy of the game's file in place: the game as
  // the file and journal hold it, at another clock (and a step less when it
  // is an older copy), at the revision after or before the file's.
  void putAnotherCopy(const QString& uuid, bool newer) {
    const SavedGameRef now = gameOnDisk(uuid);
    if (!now) return;
    const QString path = folder_.path() + "/" + uuid + ".kvrjson";
    const StoredFileRead file = readStoredFile(path, kMaxStoredGameBytes);
    const std::optional<StackSpans> spans = findCheckedStacks(std::string_view(file.bytes.constData(), file.bytes.size()));
    const qint64 revision = spans ? gameFileRevision(std::string_view(file.bytes.constData(), file.bytes.size()), *spans) : 0;
    std::vector<UndoEntryRef> undo = now->undoStack();
    if (!newer && !undo.empty()) undo.pop_back();
    SavedGameFields fields{.uuid = uuid,
                           .created = now->created(),
                           .difficulty = now->difficulty(),
                           .distance = now->distance(),
                           .puzzleBytes = now->puzzleBytes(),
                           .colorMap = now->colorMap(),
                           .elapsedSeconds = 100000 + ++otherClocks_,
                           .undoStack = undo,
                           .redoStack = now->redoStack()};
    const SavedGame copy(std::move(fields));
    changedByAnotherProgram(uuid);
    reached_[uuid][copy.elapsedSeconds()].insert(int(undo.size()));
    ASSERT_EQ(writeStoredFile(path, copy.toFileText({.revision = std::max<qint64>(revision + (newer ? 1 : -1), 0)}).text),
              std::nullopt);
  }
  void putIt(const SavedGameRef& play) {
    if (!play) return;
    reached(*play);
    put_[play->uuid()] = play->elapsedSeconds();
  }
  // A state of the game's play, which its autosave may have put too.
  void reached(const SavedGame& play) {
    // A history not held may be any (it is built from the file later).
    reached_[play.uuid()][play.elapsedSeconds()].insert(play.history().held() ? int(play.undoStack().size()) : -1);
  }
  // A move made in the engine: a clock second with it, so that each state
  // of a game's play has a clock of its own.
  void changed() {
    run_->engine.tickSecond();
    if (const SavedGameRef play = run_->session.gameInPlay()) reached(*play);
  }

  void apply(PlayStep step, std::mt19937& random) {
    PuzzleEngine& engine = run_->engine;
    AlbumSession& session = run_->session;
    SavedGameStore& album = run_->album;
    const bool open = session.isOpen() && session.gameInPlay();
    switch (step) {
      case PlayStep::move:
        if (!open) return;
        for (int cell = int(random() % 81), tries = 0; tries < 81; cell = (cell + 1) % 81, ++tries)
          if (kSquarePuzzle[cell] == 0 && engine.cell(cell)->userAnswer == 0) {
            engine.setUserAnswer(cell, kSquareSolution[cell]);
            changed();
            return;
          }
        return;
      case PlayStep::undo:
        if (!open || !engine.hasUndo()) return;
        engine.undo();
        changed();
        return;
      case PlayStep::redo:
        if (!open || !engine.hasRedo()) return;
        engine.redo();
        changed();
        return;
      case PlayStep::autosave:
        if (!open) return;
        if (const SavedGameRef play = session.gameInPlay()) {
          putIt(play);
          album.putPlay(play);
        }
        return;
      case PlayStep::back:
        if (open) putIt(session.leave(std::nullopt));
        return;
      case PlayStep::reopen: {
        // Back to the list, then a game of it opened.
        if (open) putIt(session.leave(std::nullopt));
        if (album.games().empty()) return;
        const SavedGameRef game = album.latestOf(album.games()[random() % album.games().size()]);
        if (game) ASSERT_EQ(session.open(game), std::nullopt);
        return;
      }
      case PlayStep::remove: {
        if (session.isOpen() || album.games().empty()) return;  // deleted from the list, with no game open
        const QString uuid = album.games()[random() % album.games().size()]->uuid();
        put_.erase(uuid);
        stops_.removing(uuid);
        album.deleteGame(uuid, [this, uuid](const std::optional<QString>& failure) {
          if (!failure) stops_.acknowledgeDeleted(uuid);
        });
        return;
      }
      case PlayStep::import: {
        if (!open) return;
        putIt(session.gameInPlay());  // saved as it is replaced
        const SavedGameRef imported = makeGame({.difficulty = SudokuDifficulty::easy});
        engine.loadSavedGame(imported->puzzleBytes(), imported->mapType(), imported->adjType(), imported->difficulty(),
                             imported->colorMap(), {});
        ASSERT_EQ(album.save(imported), std::nullopt);
        made_.insert(imported->uuid());
        putIt(imported);
        session.replacedBy(imported);
        return;
      }
      case PlayStep::quit:
        if (open) putIt(session.leave(std::nullopt));
        ASSERT_TRUE(session.writeUnsavedPlay().empty());
        QCoreApplication::processEvents();
        acknowledgePut();
        run_.reset();
        ASSERT_NO_FATAL_FAILURE(start());
        return;
      case PlayStep::newerCopy:
      case PlayStep::olderCopy:
        if (const std::optional<QString> uuid = gameWithAFile(random))
          ASSERT_NO_FATAL_FAILURE(putAnotherCopy(*uuid, step == PlayStep::newerCopy));
        return;
      case PlayStep::fileDeleted:
      case PlayStep::journalDeleted:
        if (const std::optional<QString> uuid = gameWithAFile(random)) {
          changedByAnotherProgram(*uuid);
          QFile::remove(folder_.path() + "/" + *uuid + (step == PlayStep::fileDeleted ? ".kvrjson" : ".kvrplay"));
        }
        return;
      case PlayStep::diskFault:
        stops_.arm(std::array{DiskFault::fullDisk, DiskFault::syncAfterRename, DiskFault::readFails}[random() % 3]);
        return;
    }
  }

  // What a start of the stop's folder finds.
  void check(const KillStop& stop) {
    SCOPED_TRACE(stop.moment.toStdString());
    setGamesFolderForTests(stop.copy->path());
    std::set<QString> listed;
    for (const SavedGameRef& game : albumOnDisk()) {
      const QString& uuid = game->uuid();
      EXPECT_TRUE(listed.insert(uuid).second) << "listed once: " << uuid.toStdString();
      EXPECT_TRUE(made_.count(uuid)) << "a game the play made: " << uuid.toStdString();
      EXPECT_FALSE(stop.acknowledged.deleted.count(uuid)) << "deleted: " << uuid.toStdString();
      const auto acknowledged = stop.acknowledged.clocks.find(uuid);
      if (acknowledged != stop.acknowledged.clocks.end())
        EXPECT_GE(game->elapsedSeconds(), acknowledged->second) << "never older: " << uuid.toStdString();
      const SavedGameRef whole = gameOnDisk(uuid);
      ASSERT_TRUE(whole);
      const std::map<int, std::set<int>>& states = reached_[uuid];
      const auto state = states.find(whole->elapsedSeconds());
      ASSERT_NE(state, states.end()) << "a state the play reached, clock " << whole->elapsedSeconds() << ": "
                                     << uuid.toStdString();
      // A clock can stand still between two states (a game reopened whose
      // file another program deleted opens without its history).
      if (!state->second.count(-1))
        EXPECT_TRUE(state->second.count(int(whole->undoStack().size())))
            << "its undo steps whole: " << whole->undoStack().size() << ", " << uuid.toStdString();
    }
    for (const auto& [uuid, clock] : stop.acknowledged.clocks)
      EXPECT_TRUE(listed.count(uuid)) << "a game on disk stays: " << uuid.toStdString();
  }

  GamesFolder folder_;
  KillStops stops_{folder_.path()};
  std::unique_ptr<AlbumRun> run_;
  std::set<QString> made_;                                  // every game created
  std::map<QString, std::map<int, std::set<int>>> reached_;  // by game: clock -> undo steps (-1: any) of its states
  std::map<QString, int> put_;                              // by game: the clock of its last play put
  int otherClocks_ = 0;                                     // the other program's copies
};

TEST_F(AlbumStops, EveryStopKeepsTheLastPlayAcknowledgedOrANewerOne) {
  const PlayStep kSteps[] = {PlayStep::move,     PlayStep::move,     PlayStep::move,   PlayStep::move,
                             PlayStep::undo,     PlayStep::redo,     PlayStep::autosave, PlayStep::autosave,
                             PlayStep::autosave, PlayStep::back,     PlayStep::back,   PlayStep::reopen,
                             PlayStep::remove,   PlayStep::import,   PlayStep::quit,
                             PlayStep::newerCopy, PlayStep::olderCopy, PlayStep::fileDeleted,
                             PlayStep::journalDeleted, PlayStep::diskFault, PlayStep::diskFault};
  constexpr int kSequences = 4;
  constexpr int kStepsEach = 48;
  for (int sequence = 0; sequence < kSequences; ++sequence) {
    SCOPED_TRACE("sequence " + std::to_string(sequence));
    std::mt19937 random(1000 + sequence);
    ASSERT_NO_FATAL_FAILURE(start());
    for (int game = 0; game < 3; ++game) {
      // Long enough that a few moves stay in its journal.
      const SavedGameRef made = gameWithHistory(16);
      ASSERT_EQ(run_->album.save(made), std::nullopt);
      made_.insert(made->uuid());
      putIt(made);
    }
    ASSERT_NO_FATAL_FAILURE(settle());  // a game saved is on disk once its write is done
    for (int i = 0; i < kStepsEach; ++i) {
      // Mostly a game is played: from the list, one is soon opened again.
      const bool inAGame = run_->session.isOpen();
      const PlayStep step = !inAGame && random() % 4 != 0 ? PlayStep::reopen : kSteps[random() % std::size(kSteps)];
      ASSERT_NO_FATAL_FAILURE(apply(step, random));
      if (random() % 3 == 0) stops_.take("between two steps");
      if (random() % 2 == 0) ASSERT_NO_FATAL_FAILURE(settle());
    }
    ASSERT_NO_FATAL_FAILURE(apply(PlayStep::quit, random));
    run_.reset();
    put_.clear();
    const std::vector<KillStop> stops = stops_.takenForANewAlbum();
    EXPECT_GT(stops.size(), std::size_t(kStepsEach / 4)) << "the plays wrote";
    for (const KillStop& stop : stops) ASSERT_NO_FATAL_FAILURE(check(stop));
    setGamesFolderForTests(folder_.path());
    for (const QString& name : QDir(folder_.path()).entryList(QDir::Files)) QFile::remove(folder_.path() + "/" + name);
  }
}

}  // namespace
