// The album's lock file in every state a crash, a power cut, another host
// (or another machine of the same name) or a stray program can leave at its
// path: the lock is taken at once, except while a live program holds it;
// nothing outside the games folder is read through a link, written or
// removed; a folder found there is kept aside; and the lock held is kept
// fresh for starts on other hosts.
#include "host/album_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <thread>

namespace {

constexpr qint64 kHourMs = 60 * 60 * 1000;

// The lines QLockFile writes: process id, application, host, machine id, boot id.
QByteArray lockTestText(qint64 pid, const QString& host, const QByteArray& machine, const QByteArray& boot) {
  return QByteArray::number(pid) + "\nKivara\n" + host.toUtf8() + "\n" + machine + "\n" + boot + "\n";
}

// How long ago this boot began, in milliseconds.
qint64 lockTestSinceBootMs() {
  timespec sinceBoot {};
  ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
  return qint64(sinceBoot.tv_sec) * 1000 + sinceBoot.tv_nsec / 1000000;
}

// A process id that no process has.
qint64 lockTestDeadPid() {
  for (qint64 pid = 4000000; pid > 1000; --pid)
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return pid;
  return 0;
}

void lockTestWrite(const QString& path, const QByteArray& text, qint64 ageMs = 0) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(text);
  file.close();
  const qint64 when = QDateTime::currentMSecsSinceEpoch() - ageMs;
  const timespec times[2] = {{when / 1000, (when % 1000) * 1000000}, {when / 1000, (when % 1000) * 1000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

struct LockTestFolders {
  QTemporaryDir games;
  QTemporaryDir outside;  // what links point into; must stay as it is
  QString lockPath() const { return games.path() + "/" + AlbumLock::kFileName; }
  QString outsideFile() const { return outside.path() + "/keep.txt"; }
};

// What the outside folder holds, names and contents.
QStringList lockTestOutside(const LockTestFolders& folders) {
  QStringList listing;
  QDir dir(folders.outside.path());
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    QFile file(dir.filePath(name));
    listing << name + "=" + (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("-"));
  }
  return listing;
}

struct LockState {
  const char* what;
  std::function<void(LockTestFolders&)> make;
  AlbumLock::Outcome outcome;
  const char* cleared;          // the start of what take() reports it cleared
  bool needsMachineId = false;  // tells this machine from another by its id
};

const QString kOtherHost = "elsewhere.example";

const LockState kLockStates[] = {
    {"nothing there", [](LockTestFolders&) {}, AlbumLock::Outcome::taken, ""},
    {"an empty file left by a power cut", [](LockTestFolders& f) { lockTestWrite(f.lockPath(), "", kHourMs); },
     AlbumLock::Outcome::taken, "removed a lock that names no owner"},
    {"an empty file just made", [](LockTestFolders& f) { lockTestWrite(f.lockPath(), ""); }, AlbumLock::Outcome::taken,
     "removed a lock that names no owner"},
    {"a file of other text", [](LockTestFolders& f) { lockTestWrite(f.lockPath(), "\x01\x02 not a lock\n"); },
     AlbumLock::Outcome::taken, "removed a lock that names no owner"},
    {"an unreadable file",
     [](LockTestFolders& f) {
       lockTestWrite(f.lockPath(), "");
       QFile::setPermissions(f.lockPath(), QFileDevice::Permissions());
     },
     AlbumLock::Outcome::taken, "removed a lock that"},
    {"another host's old lock, its process gone",
     [](LockTestFolders& f) {
       lockTestWrite(f.lockPath(), lockTestText(lockTestDeadPid(), kOtherHost, "other-machine", "other-boot"), kHourMs);
     },
     AlbumLock::Outcome::taken, "removed a stale lock"},
    {"another host's lock kept fresh",
     [](LockTestFolders& f) {
       lockTestWrite(f.lockPath(), lockTestText(4242, kOtherHost, "other-machine", "other-boot"),
                     AlbumLock::kRefreshMs);
     },
     AlbumLock::Outcome::held, ""},
    // A home folder shared by two machines named alike: the machine ids
    // tell the other machine's lock, which is judged by its age alone.
    {"a lock of another machine with this host name, kept fresh, its process id unused here",
     [](LockTestFolders& f) {
       lockTestWrite(
           f.lockPath(),
           lockTestText(lockTestDeadPid(), QSysInfo::machineHostName(), "other-machine", QSysInfo::bootUniqueId()),
           AlbumLock::kRefreshMs);
     },
     AlbumLock::Outcome::held, "", true},
    {"a lock of another machine with this host name, just written, its process id in use here",
     [](LockTestFolders& f) {
       lockTestWrite(f.lockPath(),
                     lockTestText(::getpid(), QSysInfo::machineHostName(), "other-machine", "other-boot"));
     },
     AlbumLock::Outcome::held, "", true},
    {"a lock of another machine with this host name, untouched for an hour, its process id in use here",
     [](LockTestFolders& f) {
       lockTestWrite(f.lockPath(), lockTestText(::getpid(), QSysInfo::machineHostName(), "other-machine", "other-boot"),
                     kHourMs);
     },
     AlbumLock::Outcome::taken, "removed a stale lock", true},
    // Older writers leave the machine id out: the host name decides.
    {"this host's lock without a machine id, its process gone",
     [](LockTestFolders& f) {
       lockTestWrite(f.lockPath(), lockTestText(lockTestDeadPid(), QSysInfo::machineHostName(), "", ""));
     },
     AlbumLock::Outcome::taken, "removed a stale lock"},
    {"another host's lock without a machine id, kept fresh, its process id unused here",
     [](LockTestFolders& f) {
       lockTestWrite(f.lockPath(), lockTestText(lockTestDeadPid(), kOtherHost, "", ""), AlbumLock::kRefreshMs);
     },
     AlbumLock::Outcome::held, ""},
    {"another host's lock without a machine id, untouched for an hour",
     [](LockTestFolders& f) { lockTestWrite(f.lockPath(), lockTestText(4242, kOtherHost, "", ""), kHourMs); },
     AlbumLock::Outcome::taken, "removed a stale lock"},
    {"this host's lock, its process gone",
     [](LockTestFolders& f) {
       lockTestWrite(f.lockPath(), lockTestText(lockTestDeadPid(), QSysInfo::machineHostName(),
                                                QSysInfo::machineUniqueId(), QSysInfo::bootUniqueId()));
     },
     AlbumLock::Outcome::taken, "removed a stale lock"},
    // This machine's id with another boot id: a lock last touched before
    // this boot began is an earlier boot's; one touched since is a running
    // clone's (machines made from one image, sharing a home folder), which
    // QLockFile alone would remove.
    {"this machine's lock from an earlier boot, touched before this boot, its process id in use again",
     [](LockTestFolders& f) {
       lockTestWrite(f.lockPath(),
                     lockTestText(::getpid(), QSysInfo::machineHostName(), QSysInfo::machineUniqueId(),
                                  "an-earlier-boot"),
                     lockTestSinceBootMs() + kHourMs);
     },
     AlbumLock::Outcome::taken, "removed a stale lock", true},
    {"a lock of this machine's id from another boot, touched a second ago",
     [](LockTestFolders& f) {
       lockTestWrite(f.lockPath(),
                     lockTestText(lockTestDeadPid(), QSysInfo::machineHostName(), QSysInfo::machineUniqueId(),
                                  "another-boot"),
                     1000);
     },
     AlbumLock::Outcome::held, "", true},
    {"a dangling symbolic link",
     [](LockTestFolders& f) { ASSERT_TRUE(QFile::link(f.outside.path() + "/missing", f.lockPath())); },
     AlbumLock::Outcome::taken, "removed a symbolic link"},
    {"a symbolic link to a file outside",
     [](LockTestFolders& f) {
       lockTestWrite(f.outsideFile(), "the player's own file");
       ASSERT_TRUE(QFile::link(f.outsideFile(), f.lockPath()));
     },
     AlbumLock::Outcome::taken, "removed a symbolic link"},
    {"a symbolic link to a folder outside",
     [](LockTestFolders& f) {
       lockTestWrite(f.outsideFile(), "the player's own file");
       ASSERT_TRUE(QFile::link(f.outside.path(), f.lockPath()));
     },
     AlbumLock::Outcome::taken, "removed a symbolic link"},
    {"a folder",
     [](LockTestFolders& f) {
       ASSERT_TRUE(QDir().mkpath(f.lockPath()));
       lockTestWrite(f.lockPath() + "/inside.txt", "kept");
     },
     AlbumLock::Outcome::taken, "moved a folder aside to "},
    {"a FIFO", [](LockTestFolders& f) { ASSERT_EQ(::mkfifo(QFile::encodeName(f.lockPath()).constData(), 0600), 0); },
     AlbumLock::Outcome::taken, "removed a special file"},
};

// Runs take() on a thread of its own so that a start that hangs fails the
// test instead of holding it: after `limit` the FIFO at the lock path, if
// any, is opened for writing, which ends a read that waits on it.
AlbumLock::Outcome lockTestTakeWithin(AlbumLock& lock, const QString& path, std::chrono::seconds limit, bool* inTime) {
  std::atomic<bool> done{false};
  AlbumLock::Outcome outcome = AlbumLock::Outcome::noLockHere;
  std::thread taking([&] {
    outcome = lock.take();
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  *inTime = done;
  while (!done) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  taking.join();
  return outcome;
}

// One state: a fatal failure ends only its own check.
void lockTestCheck(const LockState& state) {
  LockTestFolders folders;
  ASSERT_NO_FATAL_FAILURE(state.make(folders));
  const QStringList outsideBefore = lockTestOutside(folders);
  // What was planted, when it is a lock file (a FIFO is not opened here).
  QByteArray plantedText;
  if (const QFileInfo planted(folders.lockPath()); planted.isFile() && !planted.isSymLink()) {
    QFile file(folders.lockPath());
    if (file.open(QIODevice::ReadOnly)) plantedText = file.readAll();
  }

  AlbumLock lock(folders.games.path());
  bool inTime = false;
  const AlbumLock::Outcome outcome = lockTestTakeWithin(lock, folders.lockPath(), std::chrono::seconds(5), &inTime);
  EXPECT_TRUE(inTime) << "the start waited on the lock path";
  EXPECT_EQ(outcome, state.outcome);
  if (*state.cleared == '\0')
    EXPECT_TRUE(lock.cleared().isEmpty()) << lock.cleared().toStdString();
  else
    EXPECT_TRUE(lock.cleared().startsWith(state.cleared)) << lock.cleared().toStdString();
  EXPECT_EQ(lockTestOutside(folders), outsideBefore) << "something outside the games folder changed";

  struct stat status {};
  ASSERT_EQ(::lstat(QFile::encodeName(folders.lockPath()).constData(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  if (outcome == AlbumLock::Outcome::taken) {
    // The lock is this program's now, in QLockFile's form.
    QFile file(folders.lockPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<AlbumLockOwner> owner = albumLockOwner(file.readAll());
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->pid, ::getpid());
    EXPECT_EQ(owner->host, QSysInfo::machineHostName());
  } else {
    // The lock is left as it was found, and its owner is named.
    QFile file(folders.lockPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), plantedText);
    const std::optional<AlbumLockOwner> owner = albumLockOwner(plantedText);
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(lock.holder(), QString("process %1 on %2").arg(owner->pid).arg(owner->host));
  }
  if (QString(state.cleared).startsWith("moved a folder aside")) {
    const QString aside = lock.cleared().mid(QString("moved a folder aside to ").size());
    EXPECT_TRUE(aside.startsWith(folders.games.path() + "/")) << aside.toStdString();
    QFile kept(aside + "/inside.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
  }
}

TEST(AlbumLock, NoStateAtTheLockPathLocksThePlayerOutOrHangsTheStart) {
  for (const LockState& state : kLockStates) {
    SCOPED_TRACE(state.what);
    if (state.needsMachineId && QSysInfo::machineUniqueId().isEmpty()) {
      std::fprintf(stderr, "this machine has no machine id; not checked: %s\n", state.what);
      continue;
    }
    lockTestCheck(state);
  }
}

TEST(AlbumLock, ALiveProgramsLockIsHeldAndLetGoWhenItEnds) {
  LockTestFolders folders;
  {
    AlbumLock first(folders.games.path());
    ASSERT_EQ(first.take(), AlbumLock::Outcome::taken);
    AlbumLock second(folders.games.path());
    EXPECT_EQ(second.take(), AlbumLock::Outcome::held);
    EXPECT_EQ(second.holder(), QString("process %1 on %2").arg(::getpid()).arg(QSysInfo::machineHostName()));
    EXPECT_TRUE(second.cleared().isEmpty());
  }
  EXPECT_FALSE(QFile::exists(folders.lockPath()));
  AlbumLock again(folders.games.path());
  EXPECT_EQ(again.take(), AlbumLock::Outcome::taken);
}

TEST(AlbumLock, TheHeldLockIsKeptFreshForOtherHosts) {
  LockTestFolders folders;
  AlbumLock lock(folders.games.path());
  ASSERT_EQ(lock.take(), AlbumLock::Outcome::taken);
  QFile file(folders.lockPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  file.close();
  // As a start on another host sees it after an hour without a refresh.
  ASSERT_NO_FATAL_FAILURE(lockTestWrite(folders.lockPath(), text, kHourMs));
  lock.refresh();
  const qint64 age = QFileInfo(folders.lockPath()).lastModified().msecsTo(QDateTime::currentDateTime());
  EXPECT_LT(age, AlbumLock::kForeignStaleMs / 2);
}

}  // namespace
