// The sweep of the temporary files that cut-short writes leave in the games
// folder: the names the program's own writes really give them are
// recognised, each of them is removed, and whatever only looks like one (a
// name the writer never gives, a link, a folder, a file in another folder)
// stays, with what a link points to.
#include "app/models/stale_temporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "app/background_pool.h"
#include "app/models/app_settings.h"
#include "app/models/saved_game_store.h"
#include "app/models/sidecar_files.h"
#include "app/models/stored_files.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/support/wait_for.h"

using namespace kivara::test;

namespace {

constexpr char kLeftoverUuid[] = "3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b";
constexpr char kLeftoverOutside[] = "a file of the user's, outside the games folder";

void leftoverWrite(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// What stands at a path, seen without following links.
std::string leftoverEntryAt(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode)) return "link:" + QFileInfo(path).symLinkTarget().toStdString();
  if (S_ISDIR(info.st_mode)) return "folder";
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? "file:" + file.readAll().toStdString() : "unreadable";
}

// The names of the files that the program's writes create in `folder` while
// `write` runs, as the folder sees them come.
QStringList createdDuring(const QString& folder, const std::function<void()>& write) {
  QStringList names;
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  if (watch < 0) return names;
  EXPECT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE), 0);
  write();
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(watch, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0) names.append(QFile::decodeName(event->name));
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  return names;
}

class Leftovers : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(QDir().mkpath(folder_.path()));
  }
  QString path(const QString& name) const { return folder_.path() + "/" + name; }
  // Sweeps as a start does and waits for it.
  int sweep() const {
    QFuture<int> swept = sweepGamesFolderTemporaries(folder_.path());
    swept.waitForFinished();
    return swept.result();
  }

  GamesFolder folder_;
  QTemporaryDir outside_;
};

// Every kind of file the program writes in the games folder: the real
// writes, through the stores that make them; each temporary file they made
// is recognised, and when one is left behind (planted again under its name,
// as a kill halfway through the write leaves it), the start removes it.
TEST_F(Leftovers, TheTemporaryFileOfEachKindOfWriteIsRemoved) {
  const SavedGameRef game = makeGame({.uuid = kLeftoverUuid});
  const struct {
    const char* what;
    std::function<void()> write;
    QString written;  // the file the write makes
  } kWrites[] = {
      {"a game file",
       [&] {
         SavedGameStore album;
         ASSERT_EQ(album.save(game), std::nullopt);
       },
       QString(kLeftoverUuid) + ".kvrjson"},
      {"the copy of a damaged game file",
       [&] { ASSERT_TRUE(keepDamagedCopy(path(QString(kLeftoverUuid) + ".kvrjson"), "a test").has_value()); },
       QString(kLeftoverUuid) + ".kvrjson.damaged"},
      {"a grid image",
       [&] {
         sidecarFiles().saveGridImage(game->uuid(), game->thumbSig(), "png");
         sidecarFiles().waitUntilIdle();
       },
       gridImageFileName(game->uuid(), game->thumbSig())},
      {"the exemplars",
       [&] {
         SavedGameStore album;
         album.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, game->uuid());
         sidecarFiles().waitUntilIdle();
       },
       QString("exemplars.json")},
      {"the settings", [] { AppSettings().setShowTimer(true); }, QString("settings.json")},
  };
  for (const auto& write : kWrites) {
    SCOPED_TRACE(write.what);
    const QStringList created = createdDuring(folder_.path(), write.write);
    ASSERT_TRUE(QFile::exists(path(write.written)));
    QStringList temporaries;
    for (const QString& name : created)
      if (name != write.written) temporaries.append(name);
    ASSERT_EQ(temporaries.size(), 1) << created.join(' ').toStdString();
    const QString temporary = temporaries[0];
    EXPECT_EQ(temporaryTargetName(temporary), write.written) << temporary.toStdString();
    EXPECT_TRUE(isGamesFolderTemporaryName(temporary)) << temporary.toStdString();

    ASSERT_NO_FATAL_FAILURE(leftoverWrite(path(temporary), "half a write"));
    const std::string writtenBefore = leftoverEntryAt(path(write.written));
    EXPECT_EQ(sweep(), 1);
    EXPECT_EQ(leftoverEntryAt(path(temporary)), "missing");
    EXPECT_EQ(leftoverEntryAt(path(write.written)), writtenBefore) << "the file written stays";
  }
}

struct LeftoverCase {
  const char* what;
  QString name;  // in the games folder
  enum class Kind { file, linkOutside, danglingLink, folder } kind;
  bool removed;
};

const QString kU = kLeftoverUuid;
using LeftoverKind = LeftoverCase::Kind;

const LeftoverCase kLeftoverCases[] = {
    {"a game's", "." + kU + ".kvrjson.k3v9q2xw1ab.tmp", LeftoverKind::file, true},
    {"a game's, the longest random part", "." + kU + ".kvrjson.3w5e11264sgsf.tmp", LeftoverKind::file, true},
    {"a damaged copy's", "." + kU + ".kvrjson.damaged.1a.tmp", LeftoverKind::file, true},
    {"a later damaged copy's", "." + kU + ".kvrjson.damaged-3.0.tmp", LeftoverKind::file, true},
    {"a grid image's", "." + kU + ".8031214.png.zz.tmp", LeftoverKind::file, true},
    {"a play journal's", "." + kU + ".kvrplay.k3v9q2xw1ab.tmp", LeftoverKind::file, true},
    {"the settings'", ".settings.json.q.tmp", LeftoverKind::file, true},
    {"the exemplars'", ".exemplars.json.1x2y.tmp", LeftoverKind::file, true},
    // Names the writer never gives in the games folder.
    {"the game file itself", kU + ".kvrjson", LeftoverKind::file, false},
    {"no random part", "." + kU + ".kvrjson.tmp", LeftoverKind::file, false},
    {"an upper-case random part", "." + kU + ".kvrjson.K3V9.tmp", LeftoverKind::file, false},
    {"a random part too long for 64 bits", "." + kU + ".kvrjson.3w5e11264sgsf0.tmp", LeftoverKind::file, false},
    {"no leading dot", kU + ".kvrjson.k3v9.tmp", LeftoverKind::file, false},
    {"more after .tmp", "." + kU + ".kvrjson.k3v9.tmp.bak", LeftoverKind::file, false},
    {"an upper-case uuid", "." + kU.toUpper() + ".kvrjson.k3v9.tmp", LeftoverKind::file, false},
    {"a file the program does not write", ".notes.txt.k3v9.tmp", LeftoverKind::file, false},
    {"a queue file's, which lives in another folder", ".queue_0_0_0.json.k3v9.tmp", LeftoverKind::file, false},
    {"another extension", "." + kU + ".json.k3v9.tmp", LeftoverKind::file, false},
    // The right name on what no write of the program leaves.
    {"a link to a file outside", "." + kU + ".kvrjson.l1.tmp", LeftoverKind::linkOutside, false},
    {"a dangling link", "." + kU + ".kvrjson.l2.tmp", LeftoverKind::danglingLink, false},
    {"a folder", "." + kU + ".kvrjson.d1.tmp", LeftoverKind::folder, false},
};

TEST_F(Leftovers, OnlyTheWritersOwnLeftoversInTheGamesFolderAreRemoved) {
  const QString outsideFile = outside_.filePath("own.txt");
  ASSERT_NO_FATAL_FAILURE(leftoverWrite(outsideFile, kLeftoverOutside));
  int removable = 0;
  for (const LeftoverCase& c : kLeftoverCases) {
    switch (c.kind) {
      case LeftoverKind::file: ASSERT_NO_FATAL_FAILURE(leftoverWrite(path(c.name), c.what)); break;
      case LeftoverKind::linkOutside: ASSERT_TRUE(QFile::link(outsideFile, path(c.name))); break;
      case LeftoverKind::danglingLink: ASSERT_TRUE(QFile::link(outside_.filePath("gone"), path(c.name))); break;
      case LeftoverKind::folder: ASSERT_NO_FATAL_FAILURE(leftoverWrite(path(c.name) + "/inside", c.what)); break;
    }
    removable += c.removed;
  }
  // In the queues' folder only a queue file's leftover goes; in any other
  // folder of the games folder nothing does.
  const QString queueLeftover = "queues/.queue_0_0_0.json.k3v9.tmp";
  ASSERT_NO_FATAL_FAILURE(leftoverWrite(path(queueLeftover), "half a queue"));
  ++removable;
  const QStringList elsewhere = {"queues/." + kU + ".kvrjson.k3v9.tmp", "queues/.queue_0_0.json.k3v9.tmp",
                                 "old/.queue_0_0_0.json.k3v9.tmp", "old/." + kU + ".kvrjson.k3v9.tmp"};
  for (const QString& name : elsewhere) ASSERT_NO_FATAL_FAILURE(leftoverWrite(path(name), "elsewhere"));
  std::map<QString, std::string> before;
  for (const LeftoverCase& c : kLeftoverCases) before[c.name] = leftoverEntryAt(path(c.name));

  EXPECT_EQ(sweep(), removable);
  for (const LeftoverCase& c : kLeftoverCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(leftoverEntryAt(path(c.name)), c.removed ? "missing" : before[c.name]);
  }
  EXPECT_EQ(leftoverEntryAt(path(queueLeftover)), "missing");
  for (const QString& name : elsewhere) EXPECT_EQ(leftoverEntryAt(path(name)), "file:elsewhere") << name.toStdString();
  EXPECT_EQ(leftoverEntryAt(outsideFile), std::string("file:") + kLeftoverOutside);
}

// The listing is the start's; a temporary file made after it is a write of
// this run and is not touched, nor is one whose name became a link meanwhile.
TEST_F(Leftovers, WhatTheListingDidNotFindOrWhatChangedSinceStays) {
  const QString stale = "." + kU + ".kvrjson.old.tmp";
  const QString changed = ".settings.json.was.tmp";
  ASSERT_NO_FATAL_FAILURE(leftoverWrite(path(stale), "stale"));
  ASSERT_NO_FATAL_FAILURE(leftoverWrite(path(changed), "stale"));
  const QStringList listed = listedGamesFolderTemporaries(folder_.path());
  EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), (QSet<QString>{stale, changed}));

  const QString fresh = "." + kU + ".kvrjson.new.tmp";
  ASSERT_NO_FATAL_FAILURE(leftoverWrite(path(fresh), "being written"));
  ASSERT_TRUE(QFile::remove(path(changed)));
  const QString outsideFile = outside_.filePath("own.txt");
  ASSERT_NO_FATAL_FAILURE(leftoverWrite(outsideFile, kLeftoverOutside));
  ASSERT_TRUE(QFile::link(outsideFile, path(changed)));

  EXPECT_EQ(removeGamesFolderTemporaries(folder_.path(), listed), 1);
  EXPECT_EQ(leftoverEntryAt(path(stale)), "missing");
  EXPECT_EQ(leftoverEntryAt(path(fresh)), "file:being written");
  EXPECT_EQ(leftoverEntryAt(path(changed)), "link:" + outsideFile.toStdString());
  EXPECT_EQ(leftoverEntryAt(outsideFile), std::string("file:") + kLeftoverOutside);
}

// The start's sweep removes on the pool what it listed at the start: a
// write begun after the sweep was started (its temporary file made while
// the removal still waits for a thread of the pool) keeps its temporary file.
TEST_F(Leftovers, TheSweepLeavesTheTemporaryFileOfAWriteBegunAfterItAlone) {
  const QString stale = "." + kU + ".kvrjson.old.tmp";
  ASSERT_NO_FATAL_FAILURE(leftoverWrite(path(stale), "stale"));
  // Every thread of the pool busy until the write has begun.
  QThreadPool& pool = backgroundPool();
  QSemaphore busy, started;
  const int threads = pool.maxThreadCount();
  for (int i = 0; i < threads; ++i)
    pool.start([&busy, &started] {
      started.release();
      busy.tryAcquire(1, 10000);
    });
  ASSERT_TRUE(started.tryAcquire(threads, 10000));

  QFuture<int> swept = sweepGamesFolderTemporaries(folder_.path());
  const QString fresh = "." + kU + ".kvrjson.new.tmp";
  ASSERT_NO_FATAL_FAILURE(leftoverWrite(path(fresh), "being written"));
  busy.release(threads);
  swept.waitForFinished();
  EXPECT_EQ(swept.result(), 1);
  EXPECT_EQ(leftoverEntryAt(path(stale)), "missing");
  EXPECT_EQ(leftoverEntryAt(path(fresh)), "file:being written");
}

TEST_F(Leftovers, AFolderThatIsNotThereHasNothingToSweep) {
  EXPECT_TRUE(listedGamesFolderTemporaries(path("missing")).isEmpty());
  QFuture<int> swept = sweepGamesFolderTemporaries(path("missing"));
  ASSERT_TRUE(swept.isFinished());
  EXPECT_EQ(swept.result(), 0);
}

}  // namespace
