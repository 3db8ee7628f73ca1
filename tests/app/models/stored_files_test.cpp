// Reading and writing the games folder's files: only regular files are read,
// each within its bound; writes replace a link instead of following it and
// say the system's reason when they fail. Then the stores over hostile files
// (links to devices and out of the folder, pipes, damaged files, a clock at
// INT_MAX, a damaged queue entry): each case's outcome, and every stored
// file checked byte for byte.
#include "app/models/stored_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <map>
#include <vector>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/models/app_settings.h"
#include "app/models/puzzle_queue_store.h"
#include "app/models/saved_game_store.h"
#include "app/models/sidecar_files.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/support/temporary_games_folder.h"

namespace {

using namespace kivara::test;

// The outside file's contents; every test that sets a hostile entry next to it checks these bytes
// are still there afterwards.
constexpr char kPrecious[] = "a file of the user's, outside the games folder";

// Makes the parent folders first, so a path under a queues folder or a fresh subfolder can be
// planted directly. A failed open records a failure and returns from this helper only; the calling
// test goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

// A FIFO with mode 0600. Opening one for reading blocks until a writer comes, so any read of it
// that did not refuse first would hang the test.
void makeFifo(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

// A symbolic link at `path` to `target`; the target need not exist, so a dangling link can be made
// too.
void makeLink(const QString& target, const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  ASSERT_TRUE(QFile::link(target, path)) << path.toStdString();
}

// What stands at a path, seen without following links: "file:<bytes>",
// "link:<target>", "fifo" or "missing".
QString entryAt(const QString& path) {
  // lstat looks at the entry itself, so a link reports its own target and is never read through.
  // The bytes are base64 so any content, a NUL included, fits in the QString and compares exactly.
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode)) return "link:" + QFileInfo(path).symLinkTarget();
  if (S_ISFIFO(info.st_mode)) return "fifo";
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "unreadable";
  return "file:" + QString::fromLatin1(file.readAll().toBase64());
}

// The text entryAt gives for a regular file holding `bytes`, so expectations compare with
// snapshots directly.
QString fileEntry(const QByteArray& bytes) { return "file:" + QString::fromLatin1(bytes.toBase64()); }

// Each test gets a fresh games folder, with a file of the user's beside it. The exemplars case
// expects its link to read folder/../outside.txt, so the outside file sits one level above the
// games folder and never appears in its snapshot.
class Folder : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(games_.isValid());
    folder_ = games_.path();
    outside_ = games_.filePath("outside.txt");
    QDir().mkpath(folder_);
    writeBytes(outside_, kPrecious);
  }

  // Every entry of the folder and its queues folder, by relative name.
  std::map<QString, QString> snapshot() const {
    // Hidden lists the dot-named temporary files, and System lists FIFOs and special entries, so
    // nothing a write leaves is missed. The queues folder's own entry is skipped; its contents are
    // listed under "queues/".
    std::map<QString, QString> entries;
    for (const QString& sub : {QString(), QString("queues/")})
      for (const QString& name : QDir(folder_ + "/" + sub).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                                      QDir::NoDotAndDotDot))
        if (name != "queues") entries[sub + name] = entryAt(folder_ + "/" + sub + name);
    return entries;
  }
  // The entry at a name relative to the games folder.
  QString at(const QString& name) const { return entryAt(folder_ + "/" + name); }

  kivara::test::TemporaryGamesFolder games_{"KivaraGames"};
  QString folder_;
  QString outside_;
};

// ---- The helper -------------------------------------------------------------

using Reading = Folder;

// The bound is inclusive: a 5-byte file reads whole at bound 5 or 6 and is refused at 4. A link is
// refused even when it points to a regular file. The device and the pipe are refused instead of
// being read, which would never end or would block.
TEST_F(Reading, OnlyRegularFilesWithinTheirBound) {
  writeBytes(folder_ + "/plain", "12345");
  makeLink(outside_, folder_ + "/link-out");
  makeLink("/dev/zero", folder_ + "/zero");
  makeFifo(folder_ + "/pipe");
  struct Case {
    const char* name;
    qint64 bound;
    StoredFileRead::Status status;
    const char* content;
  };
  using enum StoredFileRead::Status;
  const Case cases[] = {
      {"plain", 5, read, "12345"},      {"plain", 4, refused, ""},     {"plain", 6, read, "12345"},
      {"absent", 5, missing, ""},       {"link-out", 1024, refused, ""}, {"zero", 1024, refused, ""},
      {"pipe", 1024, refused, ""},
  };
  for (const Case& c : cases) {
    const StoredFileRead whole = readStoredFile(folder_ + "/" + c.name, c.bound);
    EXPECT_EQ(whole.status, c.status) << c.name << " " << c.bound;
    EXPECT_EQ(whole.bytes, QByteArray(c.content)) << c.name;
    // Only a refusal carries a reason; a file that is simply absent reports "missing" with an
    // empty reason.
    EXPECT_EQ(whole.reason.isEmpty(), c.status != refused) << c.name;
  }
  EXPECT_EQ(readStoredFile(folder_ + "/pipe", 1).reason, "it is not a regular file");
  EXPECT_EQ(readStoredFile(folder_ + "/link-out", 1).reason, "it is a symbolic link");
  EXPECT_EQ(readStoredFile(folder_ + "/plain", 4).reason, "it is larger than 4 bytes");
}

using Writing = Folder;

// The link is replaced by a regular file, not followed. A snapshot of one entry shows the
// temporary file was renamed into place and nothing else stayed behind.
TEST_F(Writing, ReplacesALinkAndLeavesItsTargetAlone) {
  makeLink(outside_, folder_ + "/settings.json");
  EXPECT_EQ(writeStoredFile(folder_ + "/settings.json", "{}"), std::nullopt);
  EXPECT_EQ(at("settings.json"), fileEntry("{}"));
  EXPECT_EQ(entryAt(outside_), fileEntry(kPrecious));
  EXPECT_EQ(snapshot().size(), 1u) << "no temporary file is left";
}

// The message names the file only, followed by the system's text for the error.
TEST_F(Writing, AFailureSaysTheSystemsReasonAndKeepsThePreviousFile) {
  EXPECT_EQ(writeStoredFile(folder_ + "/absent/settings.json", "{}"),
            "Could not write settings.json: No such file or directory");
  writeBytes(folder_ + "/exemplars.json", "{\"0_0_0\":\"x\"}");
  const std::map<QString, QString> before = snapshot();
  // The super-user ignores permission bits, so the read-only folder case only runs for other
  // users.
  if (::geteuid() != 0) {
    // Mode 0500 keeps the folder readable but lets no temporary file be made in it. The mode is
    // restored before any check so a failing expectation cannot leave the folder unwritable for
    // its removal.
    ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 0500), 0);
    const std::optional<QString> failure = writeStoredFile(folder_ + "/exemplars.json", "{}");
    ::chmod(QFile::encodeName(folder_).constData(), 0700);
    EXPECT_EQ(failure, "Could not write exemplars.json: Permission denied");
    EXPECT_EQ(snapshot(), before);
  }
  // A write cut short (a full disk, a file-size limit; the super-user meets
  // these too) leaves the previous file as it was.
  struct rlimit limit {};
  // A soft file-size limit of one byte with the hard limit kept, so the limit can be raised again;
  // the two bytes of "{}" go past it.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const struct rlimit tight {1, limit.rlim_max};
  // SIGXFSZ ends the process by default when a write passes the limit. With it ignored, the write
  // fails with EFBIG instead, which reads as "File too large".
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  const std::optional<QString> failure = writeStoredFile(folder_ + "/exemplars.json", "{}");
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(failure, "Could not write exemplars.json: File too large");
  EXPECT_EQ(snapshot(), before);
}

// The first free name is taken: with settings.json.damaged already there, the copy becomes
// settings.json.damaged-2 and the older copy stays. A second call, with nothing left at the name,
// still reports success.
TEST_F(Writing, ADamagedFileIsKeptBesideItselfOncePerDamage) {
  writeBytes(folder_ + "/settings.json", "not json");
  writeBytes(folder_ + "/settings.json.damaged", "an older one");
  EXPECT_TRUE(keepDamagedFile(folder_ + "/settings.json", "it is not JSON"));
  EXPECT_EQ(at("settings.json"), "missing");
  EXPECT_EQ(at("settings.json.damaged"), fileEntry(QByteArray("an older one")));
  EXPECT_EQ(at("settings.json.damaged-2"), fileEntry(QByteArray("not json")));
  EXPECT_TRUE(keepDamagedFile(folder_ + "/settings.json", "gone")) << "nothing stands there";
}

// Entries as texts GoogleTest prints.
using PrintableEntries = std::map<std::string, std::string>;
// GoogleTest prints std::string maps readably on a mismatch, unlike QString ones.
PrintableEntries printable(const std::map<QString, QString>& entries) {
  PrintableEntries texts;
  for (const auto& [name, entry] : entries) texts[name.toStdString()] = entry.toStdString();
  return texts;
}
// Each outcome as text, with "written" for a success, so a mismatch prints every file's result.
std::vector<std::string> printable(const std::vector<std::optional<QString>>& outcome) {
  std::vector<std::string> texts;
  for (const std::optional<QString>& failure : outcome) texts.push_back(failure ? failure->toStdString() : "written");
  return texts;
}

// What the sync of a batch saw, at each call: which files stood at the
// batch's names and what the temporary files beside them held.
struct BatchSyncSeen {
  std::vector<PrintableEntries> atEachCall;
  int error = 0;  // the sync fails with it when set
};
// The sync is passed as a plain function and cannot capture, so its state goes through these
// globals. Each case sets them and clears the pointer again afterwards.
BatchSyncSeen* gBatchSyncSeen = nullptr;
QString gBatchFolder;

// Temporary names start with a dot, so sections 1 to 2 give the target's name:
// ".b.kvrjson.k3v9.tmp" is keyed "temporary b.kvrjson". The random part is dropped, so the key is
// the same from run to run.
int watchedBatchSync(int folder) {
  std::map<QString, QString> seen;
  for (const QString& name :
       QDir(gBatchFolder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
    seen[name.endsWith(".tmp") ? "temporary " + name.section('.', 1, 2) : name] = entryAt(gBatchFolder + "/" + name);
  gBatchSyncSeen->atEachCall.push_back(printable(seen));
  // syncfs syncs the whole filesystem holding the folder. A failing sync is imitated by setting
  // errno and returning -1.
  if (gBatchSyncSeen->error == 0) return ::syncfs(folder);
  errno = gBatchSyncSeen->error;
  return -1;
}

// A batch writes every content to its temporary file, syncs once, and only
// then renames: at the sync no file of the batch stands at its name yet.
// A sync that fails leaves the folder as it was; a file whose own write
// fails fails alone.
// Every rename and removal in the games folder is followed by a sync of the
// folder: a watch on the folder syncs sees, at each, whether the name the
// write or removal was for stands there yet.
struct FolderSyncWatch {
  // The state is static because the hook is a plain function pointer. The mutex guards it should a
  // sync come from another thread.
  inline static std::mutex mutex;
  inline static QString target;
  inline static std::vector<bool> seen;  // at each sync: the target is there
  // Notes whether the target stands there at this sync, then really syncs the folder's descriptor.
  static int sync(int fd) {
    std::lock_guard lock(mutex);
    seen.push_back(QFileInfo::exists(target));
    return ::fsync(fd);
  }
  // Resets what earlier watches saw and installs the hook; only one watch can be active at a time.
  explicit FolderSyncWatch(const QString& name) {
    std::lock_guard lock(mutex);
    target = name;
    seen.clear();
    setStoredFolderSyncForTests(&FolderSyncWatch::sync);
  }
  // Removes the hook so later tests get the folder sync the program uses.
  ~FolderSyncWatch() { setStoredFolderSyncForTests(nullptr); }
  std::vector<bool> syncs() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

// The last sync must see each target in its final state, which shows a sync came after the rename
// or removal. The cases depend on their order: the journal removed is the one written two cases
// earlier, and the damaged copy is taken from the game file the first case wrote.
TEST_F(Writing, EveryRenameAndRemovalIsFollowedByASyncOfItsFolder) {
  struct SyncCase {
    const char* what;
    QString target;  // the name the sync must see in place, or gone
    std::function<void()> act;
    bool there;      // the target stands there after the act
  };
  const QString game = folder_ + "/a.kvrjson", journal = folder_ + "/a.kvrplay", batch = folder_ + "/b.kvrjson";
  const SyncCase cases[] = {
      {"a game file written", game, [&] { ASSERT_EQ(writeStoredFile(game, "a"), std::nullopt); }, true},
      {"a journal written", journal, [&] { ASSERT_EQ(writeStoredFile(journal, "j"), std::nullopt); }, true},
      {"a batch of new games written", batch,
       [&] { ASSERT_EQ(writeStoredFiles({{batch, "b"}}).front(), std::nullopt); }, true},
      {"a journal removed", journal, [&] { ASSERT_EQ(removeStoredFile(journal), std::nullopt); }, false},
      {"a damaged game file kept aside", game + ".damaged", [&] { ASSERT_TRUE(keepDamagedFile(game, "a test")); }, true},
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.what);
    FolderSyncWatch watch(c.target);
    c.act();
    // An ASSERT inside the act returns only from the lambda; this stops the case there.
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<bool> syncs = watch.syncs();
    ASSERT_FALSE(syncs.empty()) << "the folder is synced";
    EXPECT_EQ(syncs.back(), c.there) << "after the rename or removal";
  }
}

TEST_F(Writing, ABatchSyncsItsDataOnceBeforeAnyRename) {
  // Each case starts from the same folder: b holds old content, d is a link to the outside file, a
  // is absent, and c's folder does not exist.
  const auto plant = [this] {
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    writeBytes(folder_ + "/b.kvrjson", "old b");
    makeLink(outside_, folder_ + "/d.kvrjson");
  };
  plant();
  const std::vector<StoredFileWrite> batch = {{folder_ + "/a.kvrjson", "new a"},
                                              {folder_ + "/b.kvrjson", "new b"},
                                              {folder_ + "/absent/c.kvrjson", "new c"},
                                              {folder_ + "/d.kvrjson", "new d"}};
  const std::map<QString, QString> before = snapshot();
  std::map<QString, QString> atSync = before;
  // At the one sync, a, b and d each have a temporary file with their new content while their
  // names still show the old state. c has no temporary file because its folder is missing.
  for (const char* name : {"a.kvrjson", "b.kvrjson", "d.kvrjson"})
    atSync[QString("temporary ") + name] = fileEntry(QByteArray("new ") + name[0]);
  // c fails alone, with the same reason whether the sync succeeds or not.
  const QString noFolder = "Could not write c.kvrjson: No such file or directory";

  struct BatchCase {
    const char* name;
    int syncError;
    std::vector<std::optional<QString>> want;
  };
  const auto ioError = [](const char* file) { return QString("Could not write %1: Input/output error").arg(file); };
  // With the sync failing with EIO, every file whose temporary was written reports that error and
  // none is renamed.
  const BatchCase cases[] = {
      {"the sync succeeds", 0, {std::nullopt, std::nullopt, noFolder, std::nullopt}},
      {"the sync fails", EIO, {ioError("a.kvrjson"), ioError("b.kvrjson"), noFolder, ioError("d.kvrjson")}},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    plant();
    BatchSyncSeen seen{.error = c.syncError};
    gBatchSyncSeen = &seen;
    gBatchFolder = folder_;
    EXPECT_EQ(printable(writeStoredFiles(batch, watchedBatchSync)), printable(c.want));
    gBatchSyncSeen = nullptr;

    // All the files of one folder share a single sync.
    ASSERT_EQ(seen.atEachCall.size(), 1u) << "one sync for the folder's files";
    EXPECT_EQ(seen.atEachCall[0], printable(atSync));
    std::map<QString, QString> after = before;
    // On success a, b and d hold their new content, d now a regular file in place of the link. On
    // failure the folder is as before, with no temporary files left.
    if (c.syncError == 0)
      for (const char* name : {"a.kvrjson", "b.kvrjson", "d.kvrjson"})
        after[name] = fileEntry(QByteArray("new ") + name[0]);
    EXPECT_EQ(printable(snapshot()), printable(after)) << "no temporary file is left";
    EXPECT_EQ(entryAt(outside_), fileEntry(kPrecious));
  }
}

// ---- The stores over hostile files -----------------------------------------

// A game file's text with its clock at `seconds`.
QByteArray gameText(const SavedGameRef& game, long long seconds) {
  // The game's own JSON with elapsedSeconds replaced, so a clock no normal play reaches can be
  // planted.
  nlohmann::ordered_json json = game->toJson();
  json["elapsedSeconds"] = seconds;
  return QByteArray::fromStdString(json.dump());
}

// The settings file every settings case expects after showTimer is turned on, whatever stood at
// settings.json before.
QString settingsWithTimer() {
  return fileEntry(
      R"({"manualGeneration":false,"soundEffects":true,"winAnimation":true,"leftHandedKeypad":false,)"
      R"("showTimer":true,"showProgress":false,"enableHints":true,"hintArrows":false,"cellHighlighting":true,)"
      R"("autoAnswer":"none","animationSpeed":"medium"})");
}

// album_ is public so the case functions, which take the fixture, can reach it. It is made anew
// for each case.
class Hostile : public Folder {
 public:
  std::unique_ptr<SavedGameStore> album_;
};

struct HostileCase {
  const char* name;
  // Puts the hostile files in place (the outside file exists already).
  std::function<void(Hostile&, const QString& folder, const QString& outside)> plant;
  // What the program does with them; must return (nothing hangs).
  std::function<void(Hostile&)> act;
  // The outcome beyond the files.
  std::function<void(Hostile&)> check;
  // The entries expected afterwards where they differ from before
  // ("missing" for a name that must be gone); every other one is unchanged.
  std::function<std::map<QString, QString>(const QString& folder)> changed;
};

const QString kUuid = "0b5c7a2e-1d3f-4a6b-8c9d-0e1f2a3b4c5d";
const QString kOther = "7e6d5c4b-3a29-4817-a6b5-c4d3e2f1a0b9";

// A load that does not finish within 20 seconds fails the case. The ASSERT returns only from this
// helper.
void loadAlbum(Hostile& t) { ASSERT_TRUE(waitFor(t.album_->load(), 20000)); }
std::size_t albumSize(Hostile& t) { return t.album_->games().size(); }

const HostileCase kHostile[] = {
    {"a game file linked to /dev/zero",
     [](Hostile&, const QString& folder, const QString&) {
       // Both links point at endless devices. The album stays empty and the links are left as they
       // were.
       makeLink("/dev/zero", folder + "/" + kUuid + ".kvrjson");
       makeLink("/dev/urandom", folder + "/" + kOther + ".kvrjson");
     },
     loadAlbum, [](Hostile& t) { EXPECT_EQ(albumSize(t), 0u); }, [](const QString&) { return std::map<QString, QString>{}; }},
    {"a game file linked to a game outside the folder",
     [](Hostile&, const QString& folder, const QString& outside) {
       // The outside file becomes a valid game for this case, so only the link itself keeps it out
       // of the album.
       writeBytes(outside, gameText(makeGame({.uuid = kUuid}), 5));
       makeLink(outside, folder + "/" + kUuid + ".kvrjson");
     },
     [](Hostile& t) {
       loadAlbum(t);
       EXPECT_EQ(albumSize(t), 0u) << "a link is not an album game";
       // Saving the same uuid replaces the link with a regular file; the outside game is left as
       // it was.
       EXPECT_EQ(t.album_->save(makeGame({.uuid = kUuid})), std::nullopt);
       t.album_->waitForBackgroundWrites();
     },
     [](Hostile& t) { EXPECT_EQ(albumSize(t), 1u); },
     [](const QString&) { return std::map<QString, QString>{{kUuid + ".kvrjson", "a regular file"}}; }},
    {"exemplars.json as a FIFO",
     [](Hostile&, const QString& folder, const QString&) { makeFifo(folder + "/exemplars.json"); },
     [](Hostile& t) {
       loadAlbum(t);
       t.album_->setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, kUuid);
     },
     [](Hostile& t) { EXPECT_EQ(t.album_->exemplars().size(), 1u); },
     [](const QString&) {
       // The FIFO is kept aside under its damaged name, and the new file holds only the one entry
       // set.
       return std::map<QString, QString>{
           {"exemplars.json", fileEntry(QByteArray("{\"0_0_1\":\"" + kUuid.toLatin1() + "\"}"))},
           {"exemplars.json.damaged", "fifo"}};
     }},
    {"exemplars.json linked out of the folder",
     [](Hostile&, const QString& folder, const QString& outside) { makeLink(outside, folder + "/exemplars.json"); },
     [](Hostile& t) {
       loadAlbum(t);
       t.album_->setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, kUuid);
     },
     [](Hostile&) {},
     [](const QString& folder) {
       // The link is moved aside as a link. Its absolute target equals the cleaned path to the
       // outside file, whose content stays the same.
       return std::map<QString, QString>{
           {"exemplars.json", fileEntry(QByteArray("{\"0_0_1\":\"" + kUuid.toLatin1() + "\"}"))},
           {"exemplars.json.damaged", "link:" + QDir::cleanPath(folder + "/../outside.txt")}};
     }},
    {"a damaged exemplars.json",
     [](Hostile&, const QString& folder, const QString&) {
       // The entry "0_0_2" is a number, not a uuid. The entry before it is kept, the one after it
       // is dropped, and the file as found is kept aside byte for byte.
       writeBytes(folder + "/exemplars.json", "{\"0_0_0\":\"" + kOther.toLatin1() + "\",\"0_0_2\":5,\"0_0_3\":\"x\"}");
     },
     [](Hostile& t) {
       loadAlbum(t);
       t.album_->setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, kUuid);
     },
     [](Hostile& t) { EXPECT_EQ(t.album_->exemplars().size(), 2u) << "the entries before the damage, and the new one"; },
     [](const QString&) {
       return std::map<QString, QString>{
           {"exemplars.json",
            fileEntry(QByteArray("{\"0_0_0\":\"" + kOther.toLatin1() + "\",\"0_0_1\":\"" + kUuid.toLatin1() + "\"}"))},
           {"exemplars.json.damaged",
            fileEntry(QByteArray("{\"0_0_0\":\"" + kOther.toLatin1() + "\",\"0_0_2\":5,\"0_0_3\":\"x\"}"))}};
     }},
    {"settings.json as a FIFO",
     [](Hostile&, const QString& folder, const QString&) { makeFifo(folder + "/settings.json"); },
     [](Hostile&) { AppSettings().setShowTimer(true); }, [](Hostile&) {},
     [](const QString&) {
       return std::map<QString, QString>{{"settings.json", settingsWithTimer()},
                                         {"settings.json.damaged", "fifo"}};
     }},
    {"settings.json linked to /dev/zero",
     [](Hostile&, const QString& folder, const QString&) { makeLink("/dev/zero", folder + "/settings.json"); },
     [](Hostile&) { AppSettings().setShowTimer(true); }, [](Hostile&) {},
     [](const QString&) {
       return std::map<QString, QString>{{"settings.json", settingsWithTimer()},
                                         {"settings.json.damaged", "link:/dev/zero"}};
     }},
    {"a damaged settings.json",
     [](Hostile&, const QString& folder, const QString&) {
       // soundEffects holds a string where a boolean belongs.
       writeBytes(folder + "/settings.json", R"({"showTimer":false,"soundEffects":"yes","hintArrows":true})");
     },
     [](Hostile&) {
       AppSettings settings;
       EXPECT_FALSE(settings.hintArrows()) << "the keys after the damage keep their values";
       settings.setShowTimer(true);
     },
     [](Hostile&) {},
     [](const QString&) {
       return std::map<QString, QString>{
           {"settings.json", settingsWithTimer()},
           {"settings.json.damaged",
            fileEntry(QByteArray(R"({"showTimer":false,"soundEffects":"yes","hintArrows":true})"))}};
     }},
    {"a game with its clock at INT_MAX",
     [](Hostile&, const QString& folder, const QString&) {
       // 2147483647 is INT_MAX.
       writeBytes(folder + "/" + kUuid + ".kvrjson", gameText(makeGame({.uuid = kUuid}), 2147483647));
     },
     [](Hostile& t) {
       loadAlbum(t);
       ASSERT_EQ(albumSize(t), 1u);
       const SavedGameRef game = t.album_->games()[0];
       PuzzleEngine engine;
       engine.loadSavedGame(game->puzzleBytes(), game->mapType(), game->adjType(), game->difficulty(),
                            game->colorMap(), PuzzleEngine::LoadOptions{{}, {}, game->elapsedSeconds(), false, false});
       // Two ticks past INT_MAX leave the clock at the engine's maximum instead of overflowing.
       engine.tickSecond();
       engine.tickSecond();
       EXPECT_EQ(engine.elapsedSeconds(), PuzzleEngine::kMaxElapsedSeconds);
       engine.dispose();
     },
     [](Hostile&) {}, [](const QString&) { return std::map<QString, QString>{}; }},
    {"a queue file as a FIFO and one linked to /dev/zero",
     [](Hostile&, const QString& folder, const QString&) {
       // Neither queue file is read. The queue stays empty and both entries stay as planted.
       makeFifo(folder + "/queues/queue_0_0_0.json");
       makeLink("/dev/zero", folder + "/queues/queue_0_0_1.json");
     },
     [](Hostile&) {
       PuzzleQueueStoreSetup setup;
       setup.assetPath = ":/none.z";
       PuzzleQueueStore queues(setup);
       ASSERT_TRUE(waitFor(queues.load(), 20000));
       EXPECT_EQ(queues.depth(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::quickie), 0);
     },
     [](Hostile&) {}, [](const QString&) { return std::map<QString, QString>{}; }},
    {"a damaged queue entry",
     [](Hostile&, const QString& folder, const QString&) {
       const QByteArray bytes = squareBoard()->snapshotBytes();
       // A sound entry; the damaged copy below differs from it only in its first byte.
       PuzzleQueueEntry good{bytes, {0, 1, 0, 1, 0, 1, 0, 1, 0}, SudokuMapType::square, SudokuAdjType::normal,
                             SudokuDifficulty::quickie};
       PuzzleQueueEntry damaged = good;
       damaged.puzzleBytes[0] = 9;  // cell 0 in group 9
       // The damaged entry comes first, so the sound one must still be read after it.
       nlohmann::ordered_json array = nlohmann::ordered_json::array({damaged.toJson(), good.toJson()});
       writeBytes(folder + "/queues/queue_0_0_0.json", QByteArray::fromStdString(array.dump()));
     },
     [](Hostile& t) {
       PuzzleQueueStoreSetup setup;
       setup.assetPath = ":/none.z";
       PuzzleQueueStore queues(setup);
       ASSERT_TRUE(waitFor(queues.load(), 20000));
       loadAlbum(t);
       // Seeding makes the sound entry a game. The queue file is then rewritten empty, as "[]".
       EXPECT_EQ(seeded(queues.seedAlbum(*t.album_)), std::nullopt);
       queues.waitForPendingWrites();
     },
     [](Hostile& t) {
       ASSERT_EQ(albumSize(t), 1u) << "only the sound entry became a game";
       EXPECT_EQ(puzzleBytesProblem(t.album_->games()[0]->puzzleBytes()), std::nullopt);
     },
     [](const QString&) {
       // The seeded game's uuid is only made at seeding, so this marker stands for its file.
       return std::map<QString, QString>{{"queues/queue_0_0_0.json", fileEntry(QByteArray("[]"))},
                                         {"<the seeded game>", "a regular file"}};
     }},
};

TEST_F(Hostile, EachFileHasItsOutcomeAndEveryStoredFileIsAsExpected) {
  for (const HostileCase& c : kHostile) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty games folder with its queues folder, the outside file
    // restored to its usual bytes, and a new store.
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_ + "/queues");
    writeBytes(outside_, kPrecious);
    album_ = std::make_unique<SavedGameStore>();
    c.plant(*this, folder_, outside_);
    // The expected entries start as the planted ones; a case names only the entries it changes.
    std::map<QString, QString> want = snapshot();
    const QString outsideBefore = entryAt(outside_);

    // A case that blocks on a FIFO or a device would show here as an act taking 15 seconds or
    // more.
    QElapsedTimer timer;
    timer.start();
    c.act(*this);
    // The pictures and exemplars.json are written on their own thread.
    sidecarFiles().waitUntilIdle();
    // Lets the outcomes queued to this thread arrive before the checks.
    QCoreApplication::processEvents();
    EXPECT_LT(timer.elapsed(), 15000) << "nothing hangs";
    c.check(*this);

    for (const auto& [name, entry] : c.changed(folder_)) {
      // The seeded game's file is found through the album's only game, and only its kind is
      // checked.
      if (name == "<the seeded game>") {
        ASSERT_EQ(albumSize(*this), 1u);
        const QString file = album_->games()[0]->uuid() + ".kvrjson";
        EXPECT_TRUE(at(file).startsWith("file:"));
        want[file] = at(file);
      } else if (entry == "a regular file") {
        EXPECT_TRUE(at(name).startsWith("file:")) << name.toStdString();
        want[name] = at(name);
      } else {
        want[name] = entry;
      }
    }
    // Names marked "missing" must be gone, so they are dropped from what the snapshot should hold.
    std::erase_if(want, [](const auto& entry) { return entry.second == "missing"; });
    EXPECT_EQ(snapshot(), want);
    EXPECT_EQ(entryAt(outside_), outsideBefore) << "the outside file is untouched";
  }
}

}  // namespace
