#include "host/album_lock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace {

constexpr int kFolderLockWaitMs = 500;
constexpr qint64 kMaxLockFileBytes = 4096;  // QLockFile writes five short lines

// An exclusive flock on the games folder for the guard's life, so that two
// starts judge the lock path one after the other. Without it when the
// folder's file system has no such locks, or another start keeps it longer
// than kFolderLockWaitMs (that start then goes on unguarded too).
class _FolderGuard {
 public:
  explicit _FolderGuard(const QString& folder)
      : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() > kFolderLockWaitMs) break;
      QThread::msleep(5);
    }
  }
  ~_FolderGuard() {
    if (fd_ >= 0) ::close(fd_);  // the flock ends with its descriptor
  }
  _FolderGuard(const _FolderGuard&) = delete;
  _FolderGuard& operator=(const _FolderGuard&) = delete;

 private:
  int fd_;
};

// The start of the regular file at `path`, read without following a link
// and without waiting on a FIFO put there meanwhile; none when it cannot be
// read.
std::optional<QByteArray> _readRegularFile(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::optional<QByteArray> text;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    QByteArray bytes(kMaxLockFileBytes, '\0');
    qint64 size = 0;
    while (size < kMaxLockFileBytes) {
      const ssize_t n = ::read(fd, bytes.data() + size, kMaxLockFileBytes - size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      size += n;
    }
    bytes.truncate(size);
    text = bytes;
  }
  ::close(fd);
  return text;
}

qint64 _changedMs(const struct stat& status) {
  return qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

// When this boot began, in wall-clock milliseconds: now less the time the
// machine has run since it booted, suspended time included.
qint64 _bootStartMs() {
  timespec sinceBoot {};
  if (::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) return 0;
  return QDateTime::currentMSecsSinceEpoch() - (qint64(sinceBoot.tv_sec) * 1000 + sinceBoot.tv_nsec / 1000000);
}

bool _processIsGone(qint64 pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

// Whether the lock that `owner` names (none: it names no one), last changed
// at `changedMs`, has no owner left. See the header for the rules.
bool _isStale(const std::optional<AlbumLockOwner>& owner, qint64 changedMs) {
  if (!owner) return true;
  const qint64 ageMs = QDateTime::currentMSecsSinceEpoch() - changedMs;
  const QByteArray machine = QSysInfo::machineUniqueId();
  const bool bothIdsKnown = !machine.isEmpty() && !owner->machineId.isEmpty();
  const bool thisMachine = bothIdsKnown && owner->machineId == machine;
  if (thisMachine && !owner->bootId.isEmpty() && owner->bootId != QSysInfo::bootUniqueId()) {
    // A lock last touched before this boot began is an earlier boot's. One
    // touched since was written by a running machine that shares this
    // machine's id (machines cloned from one image sharing a home folder):
    // like another host's, it is kept while its owner keeps it young.
    if (changedMs < _bootStartMs()) return true;
    return qAbs(ageMs) > AlbumLock::kForeignStaleMs;
  }
  // Two machine ids that differ name two machines, whatever their host
  // names say: a home folder shared by machines named alike. The process
  // the lock names runs on the other one, where no process check reaches.
  const bool otherMachine = bothIdsKnown && !thisMachine;
  const bool thisHost = !otherMachine && (owner->host.isEmpty() || owner->host == QSysInfo::machineHostName());
  if (thisHost || thisMachine) return _processIsGone(owner->pid);
  return qAbs(ageMs) > AlbumLock::kForeignStaleMs;
}

bool _sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::optional<AlbumLockOwner> albumLockOwner(const QByteArray& text) {
  const QList<QByteArray> lines = text.split('\n');
  bool ok = false;
  const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
  if (!ok || pid <= 0) return std::nullopt;
  return AlbumLockOwner{pid, QString::fromUtf8(lines.value(1)), QString::fromUtf8(lines.value(2)),
                        lines.value(3).trimmed(), lines.value(4).trimmed()};
}

AlbumLock::AlbumLock(const QString& gamesFolder) : folder_(gamesFolder), path_(gamesFolder + "/" + kFileName) {}

AlbumLock::~AlbumLock() = default;

AlbumLock::PathState AlbumLock::_clearWhatIsNoLock() {
  const QByteArray path = QFile::encodeName(path_);
  struct stat status {};
  if (::lstat(path.constData(), &status) != 0) return PathState::clear;  // nothing there
  if (S_ISDIR(status.st_mode)) {
    // A folder may hold someone's files: it is kept, under another name.
    const QString aside = QString("%1.moved-aside-%2").arg(path_).arg(QDateTime::currentMSecsSinceEpoch());
    if (::rename(path.constData(), QFile::encodeName(aside).constData()) != 0) return PathState::staleKept;
    cleared_ = "moved a folder aside to " + aside;
    return PathState::clear;
  }
  QString what;
  if (S_ISREG(status.st_mode)) {
    const std::optional<QByteArray> text = _readRegularFile(path);
    const std::optional<AlbumLockOwner> owner = text ? albumLockOwner(*text) : std::nullopt;
    if (!_isStale(owner, _changedMs(status))) {
      holder_ = QString("process %1 on %2").arg(owner->pid).arg(owner->host);
      return PathState::live;
    }
    what = !text ? "a lock that cannot be read" : !owner ? "a lock that names no owner" : "a stale lock";
  } else {
    what = S_ISLNK(status.st_mode) ? "a symbolic link" : "a special file";
  }
  // Removed only while it is still what was judged; unlinking a link
  // removes the link, never what it points to.
  struct stat now {};
  if (::lstat(path.constData(), &now) != 0 || !_sameFile(now, status)) return PathState::clear;
  if (::unlink(path.constData()) != 0) return errno == ENOENT ? PathState::clear : PathState::staleKept;
  cleared_ = "removed " + what;
  return PathState::clear;
}

AlbumLock::Outcome AlbumLock::take() {
  holder_.clear();
  cleared_.clear();
  const _FolderGuard guard(folder_);
  const PathState state = _clearWhatIsNoLock();
  // A live lock is answered here, before QLockFile sees it: QLockFile
  // judges by rules of its own (a lock of this machine's id from another
  // boot is stale to it, however fresh) and would remove it.
  if (state == PathState::live) return Outcome::held;
  lock_ = std::make_unique<QLockFile>(path_);
  // The program holds the lock for its whole run: it never goes stale by
  // age here, only by the rules above and when its process has ended.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) return Outcome::taken;
  const QLockFile::LockError error = lock_->error();
  lock_.reset();
  // A stale lock that a read-only folder keeps, or a folder where no lock
  // can be written: no second program can take it either.
  if (error != QLockFile::LockFailedError || state == PathState::staleKept) return Outcome::noLockHere;
  const std::optional<QByteArray> text = _readRegularFile(QFile::encodeName(path_));
  const std::optional<AlbumLockOwner> owner = text ? albumLockOwner(*text) : std::nullopt;
  holder_ = owner ? QString("process %1 on %2").arg(owner->pid).arg(owner->host) : QString("another program");
  return Outcome::held;
}

void AlbumLock::refresh() {
  if (lock_ && lock_->isLocked())
    ::utimensat(AT_FDCWD, QFile::encodeName(path_).constData(), nullptr, AT_SYMLINK_NOFOLLOW);
}
