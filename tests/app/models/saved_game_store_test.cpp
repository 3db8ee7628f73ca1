// ctest-labels: tsan
// The album on disk and in memory: the golden game file, damaged files among
// good ones, atomic rewrites under an interrupted write, deletion with grid
// images and exemplars, and the exemplar look-ups the browsing screens use.
#include "app/models/saved_game_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <map>
#include <utility>
#include <sched.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "app/background_pool.h"
#include "app/models/game_file_text.h"
#include "app/models/games_folder.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/support/album_on_disk.h"
#include "tests/app/support/own_time.h"
#include "tests/app/support/temporary_games_folder.h"
#include "tests/app/support/wait_for.h"

using namespace kivara::test;
using nlohmann::ordered_json;

namespace {

class AlbumFolder : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(games_.isValid()); }

  QString path(const QString& name) const { return folder_ + "/" + name; }
  void write(const QString& name, const QByteArray& content) const {
    QDir().mkpath(folder_);
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  QByteArray read(const QString& name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QStringList files() const { return QDir(folder_).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  TemporaryGamesFolder games_{"Documents/KivaraGames"};
  const QString folder_ = games_.path();
};

// Waits for the load and its continuation on this thread; false when it failed.
bool load(SavedGameStore& store) {
  QFuture<void> loading = store.load();
  if (!QTest::qWaitFor([&] { return loading.isFinished(); }, 20000)) return false;
  try {
    loading.waitForFinished();
    return !loading.isCanceled();
  } catch (...) {
    return false;
  }
}

QStringList uuidsOf(const SavedGameStore& store) {
  QStringList uuids;
  for (const SavedGameRef& game : store.games()) uuids << game->uuid();
  return uuids;
}

// The golden file under another uuid, changed by `change`.
QByteArray goldenFileAs(const QString& uuid, const std::function<void(ordered_json&)>& change = {}) {
  ordered_json json = ordered_json::parse(goldenGameFile().toStdString());
  json["uuid"] = uuid.toStdString();
  if (change) change(json);
  return QByteArray::fromStdString(json.dump());
}

QString fileOf(const QString& uuid) { return uuid + ".kvrjson"; }

// The golden file as the writer spells it at `revision`, the field after
// every other.
QByteArray goldenFileAt(qint64 revision) {
  return goldenGameFile().chopped(1) + ",\"revision\":" + QByteArray::number(revision) + "}";
}

// Deletes the game and waits until its files are gone; why they are not.
std::optional<QString> deleted(SavedGameStore& store, const QString& uuid) {
  std::optional<std::optional<QString>> outcome;
  store.deleteGame(uuid, [&outcome](const std::optional<QString>& failure) { outcome = failure; });
  if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000)) return QStringLiteral("not told");
  return *outcome;
}

// The file's content as the writer makes it, its history held.
qsizetype fileSizeOf(const SavedGame& game) { return game.toFileText({}).text.size(); }

QStringList sorted(QStringList names) {
  names.sort();
  return names;
}

// Waits for the writer, then for what it told on this thread.
void settle(SavedGameStore& store) {
  store.waitForBackgroundWrites();
  QCoreApplication::processEvents();
}

TEST_F(AlbumFolder, TheGoldenGameFileIsWrittenAndReadBackByteIdentical) {
  SavedGameStore store;
  ASSERT_EQ(store.save(goldenGame()), std::nullopt);
  settle(store);
  const QString name = fileOf(goldenGame()->uuid());
  EXPECT_EQ(read(name), goldenFileAt(1));

  // Read and written back whole, its stacks copied from the file: the same
  // bytes at the next revision.
  SavedGameStore again;
  ASSERT_TRUE(load(again));
  ASSERT_EQ(again.games().size(), 1u);
  EXPECT_TRUE(again.games()[0]->history().file().has_value()) << "the history is left in the file";
  again.saveBack(again.games()[0]);
  settle(again);
  EXPECT_EQ(read(name), goldenFileAt(2));
}

struct DamagedFile {
  const char* what;
  std::function<std::pair<QString, QByteArray>()> make;  // file name and content
};

const DamagedFile kDamaged[] = {
    {"not JSON", [] { const QString u = newUuid(); return std::pair{fileOf(u), goldenFileAs(u).left(200)}; }},
    {"empty", [] { return std::pair{fileOf(newUuid()), QByteArray()}; }},
    {"a list", [] { return std::pair{fileOf(newUuid()), QByteArray("[]")}; }},
    {"not UTF-8", [] { const QString u = newUuid(); return std::pair{fileOf(u), goldenFileAs(u).replace("53..7", "\xff\xfe")}; }},
    {"created not a date", [] { const QString u = newUuid(); return std::pair{fileOf(u), goldenFileAs(u, [](ordered_json& j) { j["created"] = "soon"; })}; }},
    {"bad Base64", [] { const QString u = newUuid(); return std::pair{fileOf(u), goldenFileAs(u, [](ordered_json& j) { j["puzzleBytes"] = "AA!C"; })}; }},
    {"image refused", [] {
       const QString u = newUuid();
       return std::pair{fileOf(u), goldenFileAs(u, [](ordered_json& j) { j["puzzleBytes"] = QByteArray(5184, 0).toBase64().toStdString(); })};
     }},
    {"undo image refused", [] {
       const QString u = newUuid();
       return std::pair{fileOf(u), goldenFileAs(u, [](ordered_json& j) { j["undoStack"][0]["b"] = "AAAA"; })};
     }},
    {"undo selection a text", [] {
       const QString u = newUuid();
       return std::pair{fileOf(u), goldenFileAs(u, [](ordered_json& j) { j["undoStack"][0]["s"] = "40"; })};
     }},
    {"undo item a number", [] {
       const QString u = newUuid();
       return std::pair{fileOf(u), goldenFileAs(u, [](ordered_json& j) { j["undoStack"][0] = 5; })};
     }},
    {"redo image not Base64", [] {
       const QString u = newUuid();
       return std::pair{fileOf(u), goldenFileAs(u, [](ordered_json& j) {
                          j["redoStack"].push_back(j["undoStack"][0]);
                          j["redoStack"][0]["b"] = std::string(6912, '!');
                        })};
     }},
    {"upper-case uuid", [] { const QString u = newUuid(); return std::pair{fileOf(u), goldenFileAs(u.toUpper())}; }},
    {"uuid not the file name", [] { return std::pair{fileOf(newUuid()), goldenFileAs(newUuid())}; }},
    {"uuid a path", [] { return std::pair{QString("x.kvrjson"), goldenFileAs("../x")}; }},
    // Files of other kinds are never read as games, whatever they hold.
    {"settings", [] { return std::pair{QString("settings.json"), goldenFileAs(newUuid())}; }},
    {"another extension", [] { const QString u = newUuid(); return std::pair{u + ".json", goldenFileAs(u)}; }},
    {"a backup", [] { const QString u = newUuid(); return std::pair{fileOf(u) + ".bak", goldenFileAs(u)}; }},
};

TEST_F(AlbumFolder, DamagedFilesAreSkippedAndTheRestOfTheAlbumLoads) {
  const SavedGameRef older = makeGame({.created = QDateTime(QDate(2023, 1, 1), QTime(8, 0))});
  const SavedGameRef newer = makeGame({.created = QDateTime(QDate(2025, 6, 1), QTime(8, 0))});
  write(fileOf(older->uuid()), QByteArray::fromStdString(older->toJson().dump()));
  write(fileOf(newer->uuid()), QByteArray::fromStdString(newer->toJson().dump()));
  for (const DamagedFile& damaged : kDamaged) {
    const auto [name, content] = damaged.make();
    write(name, content);
  }
  ASSERT_TRUE(QDir(folder_).mkdir(fileOf(newUuid())));  // a folder named like a game

  SavedGameStore store;
  QSignalSpy changed(&store, &SavedGameStore::changed);
  QSignalSpy told(&store, &SavedGameStore::gameFilesUnreadable);
  ASSERT_TRUE(load(store));
  EXPECT_EQ(uuidsOf(store), (QStringList{newer->uuid(), older->uuid()}));
  EXPECT_EQ(changed.count(), 2);  // the early kind counts, then the album
  // The player is told of the game files skipped, once; files of other
  // kinds are not games.
  QStringList gameFiles;
  for (const QString& name : files())
    if (name.endsWith(".kvrjson") && name != fileOf(older->uuid()) && name != fileOf(newer->uuid())) gameFiles << name;
  ASSERT_EQ(told.count(), 1);
  QStringList named = told[0][0].toStringList();
  named.sort();
  EXPECT_EQ(named, gameFiles);
  ASSERT_TRUE(load(store));
  EXPECT_EQ(told.count(), 1) << "each file is named once";
}

// Files of millions of small or deeply nested values cost about their size
// to read (no JSON tree of them is made): one whose values stand beside the
// game's fields is the game, one whose undo stack they fill (a key written
// with an escape, so that the whole text is read as JSON) is skipped. Each
// stays as it is, and the player is told once of the one skipped.
TEST_F(AlbumFolder, FilesOfManySmallOrNestedValuesAreReadOrSkippedAndLeftAsTheyAre) {
  const QString beside = newUuid(), nested = newUuid(), inStack = newUuid();
  QByteArray manyObjects = "[";
  for (int i = 0; i < 1'000'000; ++i) manyObjects += "{},";
  manyObjects += "{}]";
  constexpr int kDepth = 1'000'000;
  const QByteArray deep = QByteArray(kDepth, '[') + QByteArray(kDepth, ']');
  const std::map<QString, QByteArray> contents = {
      {fileOf(beside), goldenFileAs(beside).replace(R"("uuid")", "\"x\":" + manyObjects + R"(,"uuid")")},
      {fileOf(nested), goldenFileAs(nested).replace(R"("uuid")", "\"x\":" + deep + R"(,"uuid")")},
      {fileOf(inStack), goldenFileAs(inStack)
                            .replace(R"("distance")", R"("dist\u0061nce")")
                            .replace(R"("redoStack":[])", "\"redoStack\":" + manyObjects)},
  };
  for (const auto& [name, content] : contents) write(name, content);

  SavedGameStore store;
  QSignalSpy told(&store, &SavedGameStore::gameFilesUnreadable);
  ASSERT_TRUE(load(store));
  QStringList listed = uuidsOf(store);
  listed.sort();
  QStringList expected{beside, nested};
  expected.sort();
  EXPECT_EQ(listed, expected);
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told[0][0].toStringList(), QStringList{fileOf(inStack)});
  ASSERT_TRUE(load(store));
  EXPECT_EQ(told.count(), 1) << "told once";
  for (const auto& [name, content] : contents) EXPECT_TRUE(read(name) == content) << name.toStdString();
}

// Holds a load's parse until released; the load's first pass has run then.
class HeldParse {
 public:
  explicit HeldParse(SavedGameStore& store) {
    store.setBeforeParse([this] {
      held_.release();
      go_.acquire();
    });
  }
  ~HeldParse() { release(); }
  // The counts are posted just before the parse is held, on another
  // thread: whether it is held, or soon is.
  bool isHeld() { return held_.tryAcquire(1, 20000); }
  void release() {
    if (!std::exchange(released_, true)) go_.release();
  }

 private:
  QSemaphore held_, go_;
  bool released_ = false;
};

TEST_F(AlbumFolder, TheKindCountsArriveBeforeTheParseAndFollowTheAlbumAfterIt) {
  for (const GameSpec& spec : {GameSpec{}, GameSpec{}, GameSpec{.adjType = SudokuAdjType::xSudoku}}) {
    const SavedGameRef game = makeGame(spec);
    write(fileOf(game->uuid()), QByteArray::fromStdString(game->toJson().dump()));
  }
  write(fileOf(goldenGame()->uuid()), goldenGameFile());  // irregular X
  // Files whose first bytes name a kind, which the full read skips.
  const QString cut = newUuid(), badImage = newUuid();
  write(fileOf(cut), goldenFileAs(cut).left(200));
  write(fileOf(badImage), goldenFileAs(badImage, [](ordered_json& j) {
          j["mapType"] = 0;
          j["adjType"] = 1;
          j["puzzleBytes"] = "AA!C";
        }));
  // Not counted at all: its uuid is not its file name.
  write(fileOf(newUuid()), goldenFileAs(newUuid(), [](ordered_json& j) { j["mapType"] = 1; j["adjType"] = 0; }));

  struct KindCase {
    SudokuMapType mapType;
    SudokuAdjType adjType;
    int early;
    int loaded;
  };
  const KindCase kinds[] = {
      {SudokuMapType::square, SudokuAdjType::normal, 2, 2},
      {SudokuMapType::square, SudokuAdjType::xSudoku, 2, 1},
      {SudokuMapType::irregular, SudokuAdjType::normal, 0, 0},
      {SudokuMapType::irregular, SudokuAdjType::xSudoku, 2, 1},
  };

  SavedGameStore store;
  HeldParse parse(store);
  QSignalSpy changed(&store, &SavedGameStore::changed);
  QFuture<void> loading = store.load();
  ASSERT_EVENTUALLY(changed.count() == 1, 20000);
  ASSERT_TRUE(parse.isHeld());
  EXPECT_TRUE(store.games().empty());
  for (const KindCase& kind : kinds)
    EXPECT_EQ(store.kindCount(kind.mapType, kind.adjType), kind.early) << code(kind.mapType) << code(kind.adjType);

  parse.release();
  ASSERT_EVENTUALLY(loading.isFinished() && changed.count() == 2, 20000);
  EXPECT_EQ(store.games().size(), 4u);
  for (const KindCase& kind : kinds)
    EXPECT_EQ(store.kindCount(kind.mapType, kind.adjType), kind.loaded) << code(kind.mapType) << code(kind.adjType);
}

// A machine with one processor, as `taskset -c 0` makes it: this thread and
// the threads it starts run on one processor, and the pools have one thread
// each. The load must not wait in a pool's only thread for work queued
// behind itself.
class OneProcessor {
 public:
  OneProcessor()
      : savedThreads_(QThreadPool::globalInstance()->maxThreadCount()),
        savedBackgroundThreads_(backgroundPool().maxThreadCount()) {
    sched_getaffinity(0, sizeof savedCpus_, &savedCpus_);
    int first = 0;
    while (!CPU_ISSET(first, &savedCpus_)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    sched_setaffinity(0, sizeof one, &one);
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    backgroundPool().setMaxThreadCount(1);
  }
  ~OneProcessor() {
    QThreadPool::globalInstance()->setMaxThreadCount(savedThreads_);
    backgroundPool().setMaxThreadCount(savedBackgroundThreads_);
    sched_setaffinity(0, sizeof savedCpus_, &savedCpus_);
  }

 private:
  int savedThreads_;
  int savedBackgroundThreads_;
  cpu_set_t savedCpus_{};
};

TEST_F(AlbumFolder, TheAlbumLoadsOnOneProcessor) {
  const OneProcessor oneProcessor;
  QStringList saved;
  for (int i = 0; i < 6; ++i) {
    const SavedGameRef game = makeGame({.created = QDateTime(QDate(2024, 1, 1 + i), QTime(8, 0))});
    write(fileOf(game->uuid()), QByteArray::fromStdString(game->toJson().dump()));
    saved.prepend(game->uuid());
  }
  SavedGameStore store;
  ASSERT_TRUE(load(store));
  EXPECT_EQ(uuidsOf(store), saved);
}

// The reader once refused files over 64 MiB, which the writer reached at
// about 9,650 steps: such a game must load again, history and all.
TEST_F(AlbumFolder, AGameFileJustPastTheOldBoundLoadsAgain) {
  const SavedGameRef game = gameWithHistory(9800, 3);
  SavedGameStore store;
  ASSERT_EQ(store.save(game), std::nullopt);
  settle(store);
  ASSERT_GT(QFileInfo(path(fileOf(game->uuid()))).size(), 64LL * 1024 * 1024);

  SavedGameStore restarted;
  ASSERT_TRUE(load(restarted));
  ASSERT_EQ(uuidsOf(restarted), QStringList{game->uuid()});
  const std::optional<GameHistory::InFile> stacks = restarted.games()[0]->history().file();
  ASSERT_TRUE(stacks && stacks->spans.undo && stacks->spans.redo) << "the history is left in the file";
  const QByteArray file = read(fileOf(game->uuid()));
  const std::string_view text(file.constData(), file.size());
  const std::string_view undo = stacks->spans.undo->of(text), redo = stacks->spans.redo->of(text);
  EXPECT_EQ(std::count(undo.begin(), undo.end(), '{'), 9800);
  EXPECT_EQ(std::count(redo.begin(), redo.end(), '{'), 3);
}

// A game file over the reader's bound is left out of the album, and the
// player is told which, once in the store's life; the files are sparse, so
// they take no room on the disk.
TEST_F(AlbumFolder, AGameFileTooLargeToReadIsToldOnceByName) {
  const SavedGameRef kept = makeGame({});
  write(fileOf(kept->uuid()), QByteArray::fromStdString(kept->toJson().dump()));
  const auto writeSparse = [this](const QString& uuid, qint64 size) {
    const QString name = fileOf(uuid);
    ASSERT_NO_FATAL_FAILURE(write(name, goldenFileAs(uuid).toStdString().c_str()));
    ASSERT_TRUE(QFile::resize(path(name), size));
  };
  const QString tooLarge = newUuid(), later = newUuid();
  ASSERT_NO_FATAL_FAILURE(writeSparse(tooLarge, kMaxStoredGameBytes + 1));
  // Damaged, not too large: told as a file that does not read (above).
  write(fileOf(newUuid()), goldenFileAs(newUuid()).left(200));

  SavedGameStore store;
  QSignalSpy told(&store, &SavedGameStore::gameFilesTooLarge);
  ASSERT_TRUE(load(store));
  EXPECT_EQ(uuidsOf(store), QStringList{kept->uuid()});
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told[0][0].toStringList(), QStringList{fileOf(tooLarge)});

  ASSERT_TRUE(load(store));
  EXPECT_EQ(told.count(), 1) << "a file is named once";
  ASSERT_NO_FATAL_FAILURE(writeSparse(later, kMaxStoredGameBytes + 4096));
  ASSERT_TRUE(load(store));
  ASSERT_EQ(told.count(), 2);
  EXPECT_EQ(told[1][0].toStringList(), QStringList{fileOf(later)}) << "only the file not named before";
}

// The writer leaves out the oldest undo steps of a history that would make
// the file too large to read, and says so at each write that does.
TEST_F(AlbumFolder, AWriteThatLeavesOutUndoStepsSaysSo) {
  const SavedGameRef fits = gameWithHistory(10), tooLong = gameWithHistory(30);
  SavedGameStore store;
  store.setLimits({.maxGameFileBytes = fileSizeOf(*fits) + 100});
  QSignalSpy shortened(&store, &SavedGameStore::historyShortened);
  ASSERT_EQ(store.save(fits), std::nullopt);
  settle(store);
  EXPECT_EQ(shortened.count(), 0);
  ASSERT_EQ(store.save(tooLong), std::nullopt);
  settle(store);  // told queued, from the writer thread
  ASSERT_EQ(shortened.count(), 1);
  EXPECT_EQ(shortened[0][0].toString(), tooLong->uuid());
  EXPECT_LE(QFileInfo(path(fileOf(tooLong->uuid()))).size(), fileSizeOf(*fits) + 100);

  // On the writer thread too.
  store.saveBack(gameWithHistory(30));
  settle(store);
  EXPECT_EQ(shortened.count(), 2);
}

TEST_F(AlbumFolder, ANewGameStandsLastUntilTheNextLoadPutsItFirst) {
  SavedGameStore store;
  const SavedGameRef old = makeGame({.created = QDateTime(QDate(2023, 1, 1), QTime(8, 0))});
  const SavedGameRef fresh = makeGame({.created = QDateTime::currentDateTime()});
  ASSERT_EQ(store.save(fresh), std::nullopt);
  ASSERT_EQ(store.save(old), std::nullopt);
  EXPECT_EQ(uuidsOf(store), (QStringList{fresh->uuid(), old->uuid()}));

  QSignalSpy changed(&store, &SavedGameStore::changed);
  const SavedGameRef played = makeGame({.uuid = fresh->uuid(), .difficulty = SudokuDifficulty::hell});
  ASSERT_EQ(store.save(played), std::nullopt);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(store.games()[0], played);  // replaced in its place

  const SavedGameRef latest = makeGame({.created = QDateTime::currentDateTime().addSecs(5)});
  ASSERT_EQ(store.save(latest), std::nullopt);
  EXPECT_EQ(store.games().back(), latest);
  settle(store);
  SavedGameStore restarted;
  ASSERT_TRUE(load(restarted));
  EXPECT_EQ(uuidsOf(restarted), (QStringList{latest->uuid(), fresh->uuid(), old->uuid()}));
  EXPECT_EQ(restarted.games()[1]->difficulty(), SudokuDifficulty::hell);
}

TEST_F(AlbumFolder, AWriteThatFailsHalfWayLeavesThePreviousFilesIntact) {
  SavedGameStore store;
  const SavedGameRef game = makeGame({});
  ASSERT_EQ(store.save(game), std::nullopt);
  settle(store);
  store.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::moderate, game->uuid());
  const QByteArray gameFile = read(fileOf(game->uuid()));
  const QByteArray exemplarsFile = read("exemplars.json");
  const QStringList before = files();

  // A rewrite with a long undo history, and one small enough to sit in a
  // write buffer until the commit.
  const QByteArray bytes = squareBoard()->snapshotBytes();
  const std::vector<UndoEntryRef> history(
      20, std::make_shared<const UndoEntry>(UndoEntry{bytes, 3, SudokuMarker::pen, false, false}));
  for (const SavedGameRef& rewrite : {makeGame({.uuid = game->uuid(), .undoStack = history}),
                                      makeGame({.uuid = game->uuid(), .difficulty = SudokuDifficulty::hell})}) {
    {
      FileSizeLimit limit(rewrite->toJson().dump().size() / 2);
      ASSERT_EQ(store.save(rewrite), std::nullopt);
      settle(store);
    }
    // The failure is told as the play's, and the file written again later.
    const std::vector<GameFiles::Unsaved> unsaved = store.unsavedPlays();
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_EQ(unsaved[0].play, rewrite);
    ASSERT_TRUE(unsaved[0].failure.has_value());
    EXPECT_TRUE(unsaved[0].failure->contains(fileOf(game->uuid()))) << unsaved[0].failure->toStdString();
    EXPECT_EQ(read(fileOf(game->uuid())), gameFile);
    EXPECT_EQ(files(), before);  // no temporary file left behind
  }

  // The exemplars change in memory; the file keeps its last good content.
  {
    FileSizeLimit limit(exemplarsFile.size());
    store.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hell, game->uuid());
  }
  EXPECT_EQ(store.exemplars().size(), 2u);
  EXPECT_EQ(read("exemplars.json"), exemplarsFile);
  EXPECT_EQ(files(), before);
}

// A disk that holds the writes of one file at a gate until the test opens
// it (or ten seconds pass, so a test that waits for them fails, not hangs);
// the other files are written at once.
class OneFileHeld {
 public:
  explicit OneFileHeld(QString held) : held_(std::move(held)) {}
  ~OneFileHeld() { open(); }
  GameFiles::FileWriter writer() {
    return [this](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
      if (path.endsWith("/" + held_)) {
        started_.fetchAndAddRelaxed(1);
        gate_.tryAcquire(1, 10000);
      }
      return writeStoredFile(path, content, stop);
    };
  }
  void open() { gate_.release(1000); }
  int started() const { return started_.loadRelaxed(); }

 private:
  const QString held_;
  QSemaphore gate_;
  QAtomicInt started_ = 0;
};

// While the save-back of one game is still being written, a save of a new
// game (the "+" of the lists, an import, the grid editor) and the deletion
// of another game take the UI thread only for their own files; the deletion
// of the game being written drops its write still waiting, and whoever
// waited for that play hears that the game was deleted.
TEST_F(AlbumFolder, ASaveOrADeleteWaitsForNoWriteOfAnotherGame) {
  SavedGameStore album;
  const SavedGameRef other = makeGame({});
  const SavedGameRef written = makeGame({});
  // The writer is replaced before the first write, which the writer thread
  // may still be making when the next line runs.
  OneFileHeld disk(written->uuid() + ".kvrjson");
  album.setFileWriter(disk.writer());
  ASSERT_EQ(album.save(other), std::nullopt);
  album.saveBack(written, [](const GameFiles::Outcome&) {});
  ASSERT_EVENTUALLY(disk.started() == 1, 10000);

  std::optional<std::optional<QString>> otherDeleted;
  struct Action {
    const char* what;
    std::function<std::optional<QString>()> run;
  };
  const Action actions[] = {
      {"a save of a new game", [&] { return album.save(makeGame({})); }},
      {"a deletion of another game",
       [&] {
         album.deleteGame(other->uuid(), [&](const std::optional<QString>& failure) { otherDeleted = failure; });
         return std::optional<QString>();
       }},
  };
  for (const Action& action : actions) {
    SCOPED_TRACE(action.what);
    const OwnTimeClock clock;
    EXPECT_EQ(action.run(), std::nullopt);
    EXPECT_LT(clock.elapsedMs(), 100) << "the UI thread waited for the other game's write";
  }
  EXPECT_EQ(disk.started(), 1) << "the held write is still running";

  // A newer play of the game waits behind the write running; the deletion
  // drops it.
  std::optional<GameFiles::Outcome> waitingTold;
  album.saveBack(makeGame({.uuid = written->uuid(), .difficulty = SudokuDifficulty::hard}),
                 [&](const GameFiles::Outcome& outcome) { waitingTold = outcome; });
  bool writtenDeleted = false;
  album.deleteGame(written->uuid(), [&](const std::optional<QString>& failure) { writtenDeleted = !failure; });
  disk.open();
  ASSERT_EVENTUALLY(writtenDeleted, 10000);
  settle(album);
  ASSERT_TRUE(otherDeleted.has_value());
  EXPECT_EQ(*otherDeleted, std::nullopt);
  ASSERT_TRUE(waitingTold.has_value()) << "whoever waited for the dropped play hears so";
  EXPECT_TRUE(waitingTold->deleted);
  EXPECT_FALSE(QFileInfo::exists(path(written->uuid() + ".kvrjson"))) << "no write waiting brought the file back";
  EXPECT_EQ(disk.started(), 1) << "the write waiting was dropped";
  EXPECT_EQ(gameOnDisk(written->uuid()), nullptr);
}

// An autosave waiting behind a write of the same game is replaced by the
// save-back that follows it: the file ends with the save-back's play, which
// is told as written.
TEST_F(AlbumFolder, TheSaveBackReplacesTheAutosaveWaitingBehindAWrite) {
  SavedGameStore album;
  const QString uuid = newUuid();
  const auto playAt = [&](int distance) {
    return std::make_shared<const SavedGame>(SavedGameFields{.uuid = uuid,
                                                             .created = QDateTime(QDate(2024, 3, 5), QTime(14, 7)),
                                                             .distance = distance,
                                                             .puzzleBytes = squareBoard()->snapshotBytes(),
                                                             .colorMap = {0, 1, 0, 1, 0, 1, 0, 1, 0}});
  };
  OneFileHeld disk(uuid + ".kvrjson");
  album.setFileWriter(disk.writer());
  album.putPlay(playAt(50));
  ASSERT_EVENTUALLY(disk.started() == 1, 10000);
  album.putPlay(playAt(49));
  std::optional<GameFiles::Outcome> told;
  album.saveBack(playAt(48), [&told](const GameFiles::Outcome& outcome) { told = outcome; });

  disk.open();
  ASSERT_EVENTUALLY(told.has_value(), 10000);
  EXPECT_EQ(told->failure, std::nullopt);
  EXPECT_EQ(disk.started(), 2) << "the autosave waiting was not written";
  const SavedGameRef onDisk = gameOnDisk(uuid);
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->distance(), 48) << "the file holds the save-back's play";
}

TEST_F(AlbumFolder, OnlyCanonicalUuidsBecomeFileNames) {
  SavedGameStore store;
  QSignalSpy changed(&store, &SavedGameStore::changed);
  for (const QString& uuid : {QString("../escape"), newUuid().toUpper(), QString()}) {
    EXPECT_TRUE(store.save(makeGame({.uuid = uuid})).has_value()) << uuid.toStdString();
    EXPECT_TRUE(deleted(store, uuid).has_value());
    EXPECT_TRUE(store.saveGridImage(uuid, 1, "png").has_value());
    EXPECT_TRUE(store.deleteGridImage(uuid).has_value());
  }
  EXPECT_TRUE(store.games().empty());
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(QDir(games_.root()).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(files().isEmpty());
}

TEST_F(AlbumFolder, GridImagesAreReplacedAndDeletedByUuid) {
  SavedGameStore store;
  const QString uuid = newUuid(), other = newUuid();
  write(uuid + ".11.png", "old");
  write(uuid + ".12.png", "older");
  write(other + ".11.png", "other game");
  write(uuid + ".notes", "not an image");
  ASSERT_EQ(store.saveGridImage(uuid, 42, "new"), std::nullopt);
  EXPECT_EQ(files(), sorted({other + ".11.png", uuid + ".42.png", uuid + ".notes"}));
  EXPECT_EQ(read(gridImageFileName(uuid, 42)), "new");
  EXPECT_EQ(gridImageFileName(uuid, 42), uuid + ".42.png");

  ASSERT_EQ(store.deleteGridImage(uuid), std::nullopt);
  EXPECT_EQ(files(), sorted({other + ".11.png", uuid + ".notes"}));
}

TEST_F(AlbumFolder, DeletingRemovesFileImagesEntryAndExemplars) {
  SavedGameStore store;
  const SavedGameRef gone = makeGame({}), kept = makeGame({});
  ASSERT_EQ(store.save(gone), std::nullopt);
  ASSERT_EQ(store.save(kept), std::nullopt);
  ASSERT_EQ(store.saveGridImage(gone->uuid(), gone->thumbSig(), "png"), std::nullopt);
  store.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::moderate, gone->uuid());
  store.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hard, kept->uuid());
  store.setExemplar(SudokuMapType::square, SudokuAdjType::xSudoku, SudokuDifficulty::easy, gone->uuid());

  QSignalSpy changed(&store, &SavedGameStore::changed);
  ASSERT_EQ(deleted(store, gone->uuid()), std::nullopt);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(uuidsOf(store), QStringList{kept->uuid()});
  EXPECT_EQ(store.exemplars(), (SavedGameStore::ExemplarMap{{"0_0_5", kept->uuid()}}));
  EXPECT_EQ(read("exemplars.json"), QString(R"({"0_0_5":"%1"})").arg(kept->uuid()).toUtf8());
  EXPECT_EQ(files(), sorted({"exemplars.json", fileOf(kept->uuid())}));

  // A game whose file is already gone still leaves memory and its pictures,
  // and exemplars.json is written again.
  QFile::remove(path(fileOf(kept->uuid())));
  QFile::remove(path("exemplars.json"));
  write(kept->uuid() + ".7.png", "png");
  ASSERT_EQ(deleted(store, kept->uuid()), std::nullopt);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_TRUE(store.games().empty());
  EXPECT_EQ(files(), QStringList{"exemplars.json"});
  EXPECT_EQ(read("exemplars.json"), "{}");
}

TEST_F(AlbumFolder, ExemplarsKeepTheirOrderAndAreWrittenOnlyWhenTheyChange) {
  SavedGameStore store;
  QSignalSpy changed(&store, &SavedGameStore::changed);
  const QString a = newUuid(), b = newUuid();
  store.setExemplar(SudokuMapType::irregular, SudokuAdjType::xSudoku, SudokuDifficulty::beyondHell, a);
  store.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::quickie, a);
  store.setExemplar(SudokuMapType::irregular, SudokuAdjType::xSudoku, SudokuDifficulty::beyondHell, b);
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(read("exemplars.json"), QString(R"({"1_1_9":"%1","0_0_0":"%2"})").arg(b, a).toUtf8());

  QFile::remove(path("exemplars.json"));
  store.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::quickie, a);
  EXPECT_EQ(changed.count(), 3);
  EXPECT_FALSE(QFile::exists(path("exemplars.json")));
}

struct ExemplarFileCase {
  const char* what;
  const char* content;  // null: no file
  SavedGameStore::ExemplarMap after;
};

TEST_F(AlbumFolder, LoadingTheExemplarsDropsEveryFailure) {
  const SavedGameStore::ExemplarMap before = {{"0_0_3", "in memory"}};
  const ExemplarFileCase cases[] = {
      {"no file", nullptr, before},
      {"not JSON", "{\"0_0_1\":", before},
      {"not a map", "[\"0_0_1\"]", before},
      {"a value that is not a text stops the copy",
       R"({"0_0_1":"a","1_0_2":7,"0_0_2":"b"})", {{"0_0_1", "a"}}},
      {"file order", R"({"1_1_9":"z","0_0_0":"y"})", {{"1_1_9", "z"}, {"0_0_0", "y"}}},
  };
  for (const ExemplarFileCase& c : cases) {
    QFile::remove(path("exemplars.json"));
    if (c.content) write("exemplars.json", c.content);
    SavedGameStore store;
    store.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::moderate, "in memory");
    if (c.content) write("exemplars.json", c.content);  // the set above rewrote it
    else QFile::remove(path("exemplars.json"));
    ASSERT_TRUE(load(store)) << c.what;
    EXPECT_EQ(store.exemplars(), c.after) << c.what;
  }
}

TEST_F(AlbumFolder, ExemplarLookUpsFallBackToTheSlotsFirstGame) {
  SavedGameStore store;
  const auto game = [](SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) {
    return makeGame({.difficulty = d, .mapType = m, .adjType = a});
  };
  const SavedGameRef hard1 = game(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hard);
  const SavedGameRef hard2 = game(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hard);
  const SavedGameRef easy = game(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy);
  const SavedGameRef irregular = game(SudokuMapType::irregular, SudokuAdjType::normal, SudokuDifficulty::easy);
  for (const SavedGameRef& g : {hard1, hard2, easy, irregular}) ASSERT_EQ(store.save(g), std::nullopt);
  const auto exemplarFor = [&](SudokuDifficulty d) {
    return store.exemplarFor(SudokuMapType::square, SudokuAdjType::normal, d);
  };

  EXPECT_EQ(exemplarFor(SudokuDifficulty::hard), hard1);
  EXPECT_EQ(exemplarFor(SudokuDifficulty::hell), nullptr);
  store.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hard, hard2->uuid());
  EXPECT_EQ(exemplarFor(SudokuDifficulty::hard), hard2);
  store.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hell, newUuid());
  EXPECT_EQ(exemplarFor(SudokuDifficulty::hell), nullptr);  // its game is gone and the slot is empty

  // The type's exemplar is the first level's recorded exemplar still in the
  // album, matched by kind, never by the stored codes.
  EXPECT_EQ(store.typeExemplarFor(SudokuMapType::square, SudokuAdjType::normal), hard2);
  store.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, easy->uuid());
  EXPECT_EQ(store.typeExemplarFor(SudokuMapType::square, SudokuAdjType::normal), easy);
  EXPECT_EQ(store.typeExemplarFor(SudokuMapType::irregular, SudokuAdjType::normal), irregular);
  EXPECT_EQ(store.typeExemplarFor(SudokuMapType::irregular, SudokuAdjType::xSudoku), nullptr);

  ASSERT_EQ(deleted(store, hard2->uuid()), std::nullopt);
  EXPECT_EQ(exemplarFor(SudokuDifficulty::hard), hard1);
}

TEST_F(AlbumFolder, AFolderThatCannotBeMadeFailsTheLoadAndKeepsTheAlbum) {
  SavedGameStore store;
  const SavedGameRef game = makeGame({});
  ASSERT_EQ(store.save(game), std::nullopt);
  settle(store);
  write("blocker", "a file where a folder should be");
  games_.pointAt(path("blocker") + "/KivaraGames");
  QSignalSpy changed(&store, &SavedGameStore::changed);
  EXPECT_FALSE(load(store));
  EXPECT_EQ(uuidsOf(store), QStringList{game->uuid()});
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(store.save(makeGame({})).has_value());
}

// ---- Long histories: listed from the file, built when opened ------------

// `game` (its uuid, creation time and kind) with the engine's board and
// history and the clock `seconds`.
SavedGameRef withPlay(const PuzzleEngine& engine, SavedGameFields game, int seconds) {
  game.distance = engine.distance();
  game.puzzleBytes = *engine.snapshotBytes();
  game.colorMap = engine.colorMap();
  game.elapsedSeconds = seconds;
  game.undoStack = engine.undoStack();
  game.redoStack = engine.redoStack();
  return std::make_shared<const SavedGame>(std::move(game));
}

// A played game with a long history: selections all over the board, a few
// answers, and the last moves taken back onto the redo stack.
SavedGameRef playedGame(PuzzleEngine& engine, int selections, int undos) {
  engine.loadFromFFI(squareBoard(), {0, 1, 0, 1, 0, 1, 0, 1, 0});
  for (int i = 1; i <= selections; ++i) {
    const int cell = (i * 7) % 81;
    engine.selectCell(cell);
    if (i % 25 == 0 && engine.cell(cell)->given == 0) engine.setUserAnswer(cell, engine.cell(cell)->solution);
  }
  for (int i = 0; i < undos; ++i) engine.undo();
  return withPlay(engine,
                  {.uuid = newUuid(),
                   .created = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250)),
                   .difficulty = SudokuDifficulty::moderate},
                  321);
}

// The game's file as an older writer spelt it: every third undo entry
// without "c", which the current writer would add.
QByteArray fileSpeltOlder(const SavedGame& game) {
  ordered_json json = game.toJson();
  for (std::size_t i = 0; i < json["undoStack"].size(); i += 3) json["undoStack"][i].erase("c");
  return QByteArray::fromStdString(json.dump());
}

std::vector<std::string> entriesOf(const std::vector<UndoEntryRef>& stack) {
  std::vector<std::string> entries;
  for (const UndoEntryRef& entry : stack) entries.push_back(entry->toJson().dump());
  return entries;
}

// What each case starts from: the file on disk, the album loaded from it,
// and the stacks a JSON read of the undamaged file builds.
struct LongHistory {
  QString name;
  QByteArray file;
  SavedGameStore& album;
  SavedGameRef listed;
  std::vector<std::string> undo, redo;
  std::function<QByteArray()> onDisk;
};

struct LongHistoryCase {
  const char* what;
  std::function<void(QByteArray&)> damage;  // changes the file before the load; null keeps it
  std::function<void(LongHistory&)> check;
};

// Puts `content` in the place of the game's file, as another program would.
void replaceOnDisk(const LongHistory& h, const QByteArray& content) {
  QFile file(gamesFolderPath() + "/" + h.name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(content), content.size());
}

// The history of the listed game as its owner builds it on opening.
GameFiles::BuiltHistory opened(const LongHistory& h) {
  std::optional<GameFiles::BuiltHistory> built;
  h.album.files().buildHistory(h.listed->uuid(), *h.listed->history().file(),
                               [&built](GameFiles::BuiltHistory history) { built = std::move(history); });
  if (!QTest::qWaitFor([&] { return built.has_value(); }, 20000)) {
    ADD_FAILURE() << "the history was never built";
    return {};
  }
  return *built;
}

// The stacks' array texts of a game file.
StackTexts stacksOf(const QByteArray& file) {
  const std::string_view text(file.constData(), file.size());
  const std::optional<StackSpans> spans = findCheckedStacks(text);
  return spans ? stackTextsIn(text, *spans) : StackTexts{"not found", "not found"};
}

const LongHistoryCase kLongHistoryCases[] = {
    {"listed with its history left in the file", nullptr,
     [](LongHistory& h) {
       EXPECT_TRUE(h.listed->history().file());
       EXPECT_EQ(h.listed->elapsedSeconds(), 321);
       EXPECT_EQ(h.listed->thumbSig(), thumbSigOf(h.listed->puzzleBytes()));
       EXPECT_EQ(h.album.latestOf(h.listed), h.listed) << "nothing newer was put";
     }},
    {"opened: the stacks of a JSON read", nullptr,
     [](LongHistory& h) {
       const GameFiles::BuiltHistory built = opened(h);
       EXPECT_EQ(built.damage, QString());
       EXPECT_EQ(entriesOf(built.stacks.undo), h.undo);
       EXPECT_EQ(entriesOf(built.stacks.redo), h.redo);
       EXPECT_TRUE(h.listed->history().file()) << "the album does not keep what an opening built";
       EXPECT_EQ(h.onDisk(), h.file);
     }},
    {"written back unopened: the stacks copied byte for byte", nullptr,
     [](LongHistory& h) {
       h.album.saveBack(h.listed);
       settle(h.album);
       const QByteArray after = h.onDisk();
       EXPECT_NE(after, h.file) << "the file is written at its next revision";
       EXPECT_EQ(stacksOf(after).undo, stacksOf(h.file).undo);
       EXPECT_EQ(stacksOf(after).redo, stacksOf(h.file).redo);
       EXPECT_TRUE(h.album.games()[0]->history().file()) << "still kept in the file";
     }},
    {"written back after a move: one entry more, no redo", nullptr,
     [](LongHistory& h) {
       GameHistory::Stacks built = opened(h).stacks;
       PuzzleEngine engine;
       engine.loadSavedGame(h.listed->puzzleBytes(), h.listed->mapType(), h.listed->adjType(),
                            h.listed->difficulty(), h.listed->colorMap(),
                            {std::move(built.undo), std::move(built.redo), h.listed->elapsedSeconds()});
       engine.selectCell(engine.selectedCell() == 0 ? 1 : 0);
       const SavedGameRef played = withPlay(engine,
                                            {.uuid = h.listed->uuid(),
                                             .created = h.listed->created(),
                                             .difficulty = h.listed->difficulty(),
                                             .mapType = h.listed->mapType(),
                                             .adjType = h.listed->adjType()},
                                            400);
       h.album.saveBack(played);
       settle(h.album);
       EXPECT_TRUE(h.album.games()[0]->history().file()) << "the album lets the played entries go";

       const SavedGameRef again = gameOnDisk(h.listed->uuid());
       ASSERT_TRUE(again);
       const std::vector<std::string> undo = entriesOf(again->undoStack());
       ASSERT_EQ(undo.size(), h.undo.size() + 1);
       EXPECT_EQ(std::vector<std::string>(undo.begin(), undo.end() - 1), h.undo);
       EXPECT_TRUE(again->redoStack().empty());
     }},
    {"a damaged history found on opening: kept aside, the file left as it is",
     [](QByteArray& file) {
       const QByteArray refused = QByteArray(81 * 64, '\0').toBase64();
       const qsizetype image = file.indexOf(R"("b":")", file.indexOf("undoStack")) + 5;
       file.replace(image, refused.size(), refused);
     },
     [](LongHistory& h) {
       const GameFiles::BuiltHistory built = opened(h);
       EXPECT_TRUE(built.stacks.undo.empty() && built.stacks.redo.empty());
       EXPECT_NE(built.damage, QString());
       ASSERT_TRUE(built.kept);
       EXPECT_EQ(QFileInfo(gamesFolderPath() + "/" + *built.kept).size(), h.file.size());
       EXPECT_EQ(h.onDisk(), h.file) << "neither the load nor the opening rewrites the file";
     }},
    {"the file replaced by another program after the load: opened without the history", nullptr,
     [](LongHistory& h) {
       replaceOnDisk(h, QByteArray(h.file).replace(R"("elapsedSeconds":321)", R"("elapsedSeconds":3210)"));
       EXPECT_TRUE(opened(h).stacks.undo.empty());
     }},
};

TEST_F(AlbumFolder, LongHistoriesAreListedFromTheFileAndBuiltWhenOpened) {
  PuzzleEngine engine;
  const SavedGameRef played = playedGame(engine, 300, 40);
  ASSERT_GT(played->undoStack().size(), 250u);
  ASSERT_EQ(played->redoStack().size(), 40u);
  const QByteArray speltOlder = fileSpeltOlder(*played);
  const SavedGame asJson = SavedGame::fromJson(ordered_json::parse(speltOlder.begin(), speltOlder.end()));

  for (const LongHistoryCase& c : kLongHistoryCases) {
    SCOPED_TRACE(c.what);
    QDir(folder_).removeRecursively();
    QByteArray file = speltOlder;
    if (c.damage) c.damage(file);
    const QString name = fileOf(played->uuid());
    write(name, file);

    SavedGameStore album;
    ASSERT_TRUE(load(album));
    ASSERT_EQ(album.games().size(), 1u);
    LongHistory h{name, file, album, album.games()[0], entriesOf(asJson.undoStack()), entriesOf(asJson.redoStack()),
                  [&] { return read(name); }};
    c.check(h);
  }
}

}  // namespace
