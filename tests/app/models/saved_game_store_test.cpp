// ctest-labels: tsan
// The album on disk and in memory: the golden game file, damaged files among
// good ones, atomic rewrites under an interrupted write, deletion with grid
// images and exemplars, and the exemplar look-ups the browsing screens use.
#include "app/models/saved_game_store.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "app/models/games_folder.h"
#include "tests/app/models/saved_game_fixtures.h"

using namespace kivara::test;
using nlohmann::ordered_json;

namespace {

class AlbumFolder : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    folder_ = root_.path() + "/Documents/KivaraGames";
    setGamesFolderForTests(folder_);
  }
  void TearDown() override { setGamesFolderForTests(QString()); }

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

  QTemporaryDir root_;
  QString folder_;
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

QStringList sorted(QStringList names) {
  names.sort();
  return names;
}

TEST_F(AlbumFolder, TheGoldenGameFileIsWrittenAndReadBackByteIdentical) {
  SavedGameStore store;
  ASSERT_EQ(store.save(goldenGame()), std::nullopt);
  const QString name = fileOf(goldenGame()->uuid());
  EXPECT_EQ(read(name), goldenGameFile());

  SavedGameStore again;
  ASSERT_TRUE(load(again));
  ASSERT_EQ(again.games().size(), 1u);
  EXPECT_EQ(QByteArray::fromStdString(again.games()[0]->toJson().dump()), goldenGameFile());
  ASSERT_EQ(again.save(again.games()[0]), std::nullopt);
  EXPECT_EQ(read(name), goldenGameFile());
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
  ASSERT_TRUE(load(store));
  EXPECT_EQ(uuidsOf(store), (QStringList{newer->uuid(), older->uuid()}));
  EXPECT_EQ(changed.count(), 1);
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
  SavedGameStore restarted;
  ASSERT_TRUE(load(restarted));
  EXPECT_EQ(uuidsOf(restarted), (QStringList{latest->uuid(), fresh->uuid(), old->uuid()}));
  EXPECT_EQ(restarted.games()[1]->difficulty(), SudokuDifficulty::hell);
}

// Lets no file of this process grow past `bytes`: a write beyond fails as on
// a full disk, part of the way through.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    const rlimit limited{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(AlbumFolder, AWriteThatFailsHalfWayLeavesThePreviousFilesIntact) {
  SavedGameStore store;
  const SavedGameRef game = makeGame({});
  ASSERT_EQ(store.save(game), std::nullopt);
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
    QSignalSpy changed(&store, &SavedGameStore::changed);
    std::optional<QString> error;
    {
      FileSizeLimit limit(rewrite->toJson().dump().size() / 2);
      error = store.save(rewrite);
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(fileOf(game->uuid()))) << error->toStdString();
    EXPECT_EQ(read(fileOf(game->uuid())), gameFile);
    EXPECT_EQ(files(), before);  // no temporary file left behind
    EXPECT_EQ(store.games().at(0), game);
    EXPECT_EQ(changed.count(), 0);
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

TEST_F(AlbumFolder, OnlyCanonicalUuidsBecomeFileNames) {
  SavedGameStore store;
  QSignalSpy changed(&store, &SavedGameStore::changed);
  for (const QString& uuid : {QString("../escape"), newUuid().toUpper(), QString()}) {
    EXPECT_TRUE(store.save(makeGame({.uuid = uuid})).has_value()) << uuid.toStdString();
    EXPECT_TRUE(store.deleteGame(uuid).has_value());
    EXPECT_TRUE(store.saveGridImage(uuid, 1, "png").has_value());
    EXPECT_TRUE(store.deleteGridImage(uuid).has_value());
  }
  EXPECT_TRUE(store.games().empty());
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(QDir(root_.path()).entryList(QDir::Files).isEmpty());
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
  ASSERT_EQ(store.deleteGame(gone->uuid()), std::nullopt);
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
  ASSERT_EQ(store.deleteGame(kept->uuid()), std::nullopt);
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

  ASSERT_EQ(store.deleteGame(hard2->uuid()), std::nullopt);
  EXPECT_EQ(exemplarFor(SudokuDifficulty::hard), hard1);
}

TEST_F(AlbumFolder, AFolderThatCannotBeMadeFailsTheLoadAndKeepsTheAlbum) {
  SavedGameStore store;
  const SavedGameRef game = makeGame({});
  ASSERT_EQ(store.save(game), std::nullopt);
  write("blocker", "a file where a folder should be");
  setGamesFolderForTests(path("blocker") + "/KivaraGames");
  QSignalSpy changed(&store, &SavedGameStore::changed);
  EXPECT_FALSE(load(store));
  EXPECT_EQ(uuidsOf(store), QStringList{game->uuid()});
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(store.save(makeGame({})).has_value());
}

}  // namespace
