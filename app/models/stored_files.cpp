#include "app/models/stored_files.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

QString _systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Closes the descriptor when it goes out of scope.
struct _Descriptor {
  int fd = -1;
  ~_Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

// Writes all of `content`, resuming after interruptions and short writes; a
// long content goes in pieces, between which `stop`, when given and set,
// ends the write (ECANCELED).
bool _writeAll(int fd, const QByteArray& content, const std::atomic<bool>* stop = nullptr) {
  constexpr qint64 kPiece = 4 * 1024 * 1024;
  const char* data = content.constData();
  qint64 left = content.size();
  while (left > 0) {
    if (stop && stop->load()) {
      errno = ECANCELED;
      return false;
    }
    const ssize_t written = ::write(fd, data, static_cast<size_t>(std::min(left, kPiece)));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

// A temporary file is named ".<target>.<random>.tmp", the random part a
// 64-bit number in base 36 (lower-case letters and digits).
const QString kTemporarySuffix = QStringLiteral(".tmp");
constexpr int kMaxRandomPartLength = 13;  // 2^64 - 1 in base 36

// A new file beside `path` that nobody else has opened: O_EXCL never opens
// an existing name, so a symbolic link planted there is not followed. The
// permissions are those of any new file of the user (0666 less the umask).
int _createTemporary(const QString& path, QByteArray& temporaryName) {
  const QFileInfo target(path);
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporaryName = QFile::encodeName(target.path() + "/." + target.fileName() + "." +
                                      QString::number(QRandomGenerator::global()->generate64(), 36) + kTemporarySuffix);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The folder's entries (a file renamed into place, a file removed) reach the
// disk too, so a power loss right after finds the folder as it was left: 0,
// else the reason's errno.
std::atomic<StoredFilesSync> folderSyncForTests{nullptr};

int _syncFolderDescriptor(int fd) {
  const StoredFilesSync sync = folderSyncForTests.load();
  return sync ? sync(fd) : ::fsync(fd);
}

int _syncFolder(const QString& path) {
  _Descriptor folder{::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd < 0 || _syncFolderDescriptor(folder.fd) != 0) return errno;
  return 0;
}

// Opens `path` for reading when it is a regular file of at most `maxBytes`
// bytes, into `file` with its size; else says why in `result` (left missing
// for a path that does not exist) and returns false.
bool _openStoredFile(const QString& path, qint64 maxBytes, _Descriptor& file, qint64& size, StoredFileRead& result) {
  const auto refuse = [&result](const QString& reason) {
    result.status = StoredFileRead::Status::refused;
    result.reason = reason;
    return false;
  };
  // Non-blocking, so that opening a pipe returns at once instead of waiting
  // for a writer; the file kind is checked before anything is read.
  file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file.fd < 0) {
    if (errno == ENOENT) return false;
    if (errno == ELOOP) return refuse(QStringLiteral("it is a symbolic link"));
    return refuse(_systemReason(errno));
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return refuse(_systemReason(errno));
  if (!S_ISREG(info.st_mode)) return refuse(QStringLiteral("it is not a regular file"));
  if (info.st_size > maxBytes) return refuse(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
  size = info.st_size;
  return true;
}

}  // namespace

StoredFileRead readStoredFile(const QString& path, qint64 maxBytes) {
  StoredFileRead result;
  _Descriptor file;
  qint64 size = 0;
  if (!_openStoredFile(path, maxBytes, file, size, result)) return result;
  const auto refuse = [&result](const QString& reason) {
    result.status = StoredFileRead::Status::refused;
    result.reason = reason;
    result.bytes.clear();
    return result;
  };
  const auto tooLarge = [&] { return refuse(QStringLiteral("it is larger than %1 bytes").arg(maxBytes)); };

  // The file may grow while it is read: at most one byte past the bound is
  // read, which tells that it did.
  result.bytes.resize(static_cast<qsizetype>(std::min<qint64>(size, maxBytes) + 1));
  qint64 filled = 0;
  while (filled < result.bytes.size()) {
    const ssize_t got = ::read(file.fd, result.bytes.data() + filled, static_cast<size_t>(result.bytes.size() - filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refuse(_systemReason(errno));
    if (got == 0) break;
    filled += got;
    if (filled == result.bytes.size() && filled <= maxBytes) result.bytes.resize(std::min<qint64>(filled * 2, maxBytes + 1));
  }
  if (filled > maxBytes) return tooLarge();
  result.bytes.truncate(static_cast<qsizetype>(filled));
  result.status = StoredFileRead::Status::read;
  return result;
}

std::optional<QString> temporaryTargetName(const QString& name) {
  if (!name.startsWith('.') || !name.endsWith(kTemporarySuffix)) return std::nullopt;
  const QString inner = name.mid(1, name.size() - 1 - kTemporarySuffix.size());
  const qsizetype dot = inner.lastIndexOf('.');
  if (dot <= 0) return std::nullopt;  // no target before the random part
  const QStringView random = QStringView(inner).mid(dot + 1);
  if (random.isEmpty() || random.size() > kMaxRandomPartLength) return std::nullopt;
  for (const QChar c : random)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return std::nullopt;
  return inner.left(dot);
}

std::optional<QString> writeStoredFile(const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
  const auto failed = [&path](int error) {
    return QStringLiteral("Could not write %1: %2").arg(QFileInfo(path).fileName(), _systemReason(error));
  };
  QByteArray temporary;
  _Descriptor file{_createTemporary(path, temporary)};
  if (file.fd < 0) return failed(errno);
  const bool written = _writeAll(file.fd, content, stop) && ::fsync(file.fd) == 0;
  const int writeError = errno;
  const bool closed = ::close(file.release()) == 0;
  const int closeError = errno;
  if (!written || !closed) {
    ::unlink(temporary.constData());
    return failed(!written ? writeError : closeError);
  }
  // rename() replaces the name itself: a symbolic link there is replaced,
  // never followed.
  if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
    const int renameError = errno;
    ::unlink(temporary.constData());
    return failed(renameError);
  }
  // The new content is in place, but its name may not last: the write is
  // not done, and is made again.
  if (const int syncError = _syncFolder(path)) return failed(syncError);
  return std::nullopt;
}

void setStoredFolderSyncForTests(StoredFilesSync sync) { folderSyncForTests = sync; }

std::optional<QString> syncStoredFolder(const QString& folder) {
  _Descriptor descriptor{::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (descriptor.fd < 0 || _syncFolderDescriptor(descriptor.fd) != 0)
    return QStringLiteral("Could not sync %1: %2").arg(QFileInfo(folder).fileName(), _systemReason(errno));
  return std::nullopt;
}

StoredFileStat statStoredFile(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return {};
  return {true, S_ISREG(info.st_mode), static_cast<qint64>(info.st_size),
          static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec,
          static_cast<quint64>(info.st_ino), static_cast<quint64>(info.st_dev)};
}

std::optional<QString> removeStoredFile(const QString& path) {
  if (::unlink(QFile::encodeName(path).constData()) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return QStringLiteral("Could not remove %1: %2").arg(QFileInfo(path).fileName(), _systemReason(errno));
  }
  if (const int syncError = _syncFolder(path))
    return QStringLiteral("Could not remove %1: %2").arg(QFileInfo(path).fileName(), _systemReason(syncError));
  return std::nullopt;
}

// Why the data goes to disk before the renames, not after: a file renamed into
// place before its data is on disk can be found empty after a power loss, and
// an empty game file is a game that no longer reads; its puzzle has left its
// queue, and a slot that kept its other game is not seeded again. So the
// renames wait for the one sync of the data, and a crash at any point leaves
// each file whole or not there (a temporary file at worst, as for a single
// write). The one sync is syncfs, which also writes out whatever else the
// file system holds unwritten; each fsync of a file would do much the same on
// a journalling file system (a commit of the journal, with the data it
// orders), once per file and once more per folder.
std::vector<std::optional<QString>> writeStoredFiles(const std::vector<StoredFileWrite>& files,
                                                     StoredFilesSync sync) {
  std::vector<std::optional<QString>> outcome(files.size());
  const auto fail = [&](std::size_t i, int error) {
    outcome[i] = QStringLiteral("Could not write %1: %2").arg(QFileInfo(files[i].path).fileName(), _systemReason(error));
  };
  // Each content in a temporary file of its own; a name stays empty for a
  // file that failed.
  std::vector<QByteArray> temporaries(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    _Descriptor file{_createTemporary(files[i].path, temporaries[i])};
    if (file.fd < 0) {
      fail(i, errno);
      temporaries[i].clear();
      continue;
    }
    const bool written = _writeAll(file.fd, files[i].content);
    const int writeError = errno;
    const bool closed = ::close(file.release()) == 0;
    const int closeError = errno;
    if (!written || !closed) {
      ::unlink(temporaries[i].constData());
      temporaries[i].clear();
      fail(i, !written ? writeError : closeError);
    }
  }
  const auto folderOf = [&](std::size_t i) { return QFileInfo(files[i].path).path(); };
  const auto eachWritten = [&](const QString& folder, auto&& act) {
    for (std::size_t i = 0; i < files.size(); ++i)
      if (!temporaries[i].isEmpty() && folderOf(i) == folder) act(i);
  };
  std::vector<QString> folders;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!temporaries[i].isEmpty() && std::find(folders.begin(), folders.end(), folderOf(i)) == folders.end())
      folders.push_back(folderOf(i));

  for (const QString& folder : folders) {
    _Descriptor descriptor{::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const bool synced = descriptor.fd >= 0 && (sync ? sync(descriptor.fd) : ::syncfs(descriptor.fd)) == 0;
    const int syncError = errno;
    if (synced) continue;
    eachWritten(folder, [&](std::size_t i) {
      ::unlink(temporaries[i].constData());
      temporaries[i].clear();
      fail(i, syncError);
    });
  }
  for (const QString& folder : folders) {
    std::optional<std::size_t> renamed;  // a file now in place in the folder
    eachWritten(folder, [&](std::size_t i) {
      if (::rename(temporaries[i].constData(), QFile::encodeName(files[i].path).constData()) == 0) {
        renamed = i;
        return;
      }
      const int renameError = errno;
      ::unlink(temporaries[i].constData());
      fail(i, renameError);
    });
    // The names may not last: every file renamed there fails, to be written
    // again.
    if (!renamed) continue;
    if (const int syncError = _syncFolder(files[*renamed].path))
      eachWritten(folder, [&](std::size_t i) {
        if (!outcome[i]) fail(i, syncError);
      });
  }
  return outcome;
}

namespace {

// "<path>.damaged", or the first of "<path>.damaged-2", "-3", ... that is free.
QString _damagedName(const QString& path) {
  struct stat info {};
  QString kept = path + ".damaged";
  for (int n = 2; ::lstat(QFile::encodeName(kept).constData(), &info) == 0 && n < 1000; ++n)
    kept = path + ".damaged-" + QString::number(n);
  return kept;
}

}  // namespace

bool keepDamagedFile(const QString& path, const QString& why) {
  const QByteArray from = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(from.constData(), &info) != 0) return errno == ENOENT;
  if (S_ISDIR(info.st_mode)) return false;  // a folder of the user's is left where it is
  const QString kept = _damagedName(path);
  if (::rename(from.constData(), QFile::encodeName(kept).constData()) != 0) {
    qWarning().noquote() << QStringLiteral("Could not keep the damaged %1 (%2): %3")
                                .arg(QFileInfo(path).fileName(), why, _systemReason(errno));
    return false;
  }
  if (const int syncError = _syncFolder(kept))
    qWarning().noquote() << QStringLiteral("The new name of %1 may not last: %2").arg(QFileInfo(kept).fileName(), _systemReason(syncError));
  qWarning().noquote() << QStringLiteral("%1 could not be read (%2); it is kept as %3 and written anew")
                              .arg(QFileInfo(path).fileName(), why, QFileInfo(kept).fileName());
  return true;
}

std::optional<QString> keepDamagedCopy(const QString& path, const QString& why,
                                       const std::optional<QByteArray>& content) {
  StoredFileRead file;
  if (content)
    file = {StoredFileRead::Status::read, *content, {}};
  else
    file = readStoredFile(path, std::numeric_limits<qint64>::max() / 2);
  const QString name = QFileInfo(path).fileName();
  std::optional<QString> failure;
  if (file.status == StoredFileRead::Status::missing)
    failure = QStringLiteral("Could not read %1: it no longer exists").arg(name);
  else if (file.status == StoredFileRead::Status::refused)
    failure = QStringLiteral("Could not read %1: %2").arg(name, file.reason);
  const QString kept = _damagedName(path);
  if (!failure) failure = writeStoredFile(kept, file.bytes);
  if (failure) {
    qWarning().noquote() << QStringLiteral("Could not keep a copy of the damaged %1 (%2): %3").arg(name, why, *failure);
    return std::nullopt;
  }
  qWarning().noquote() << QStringLiteral("%1 could be read only in part (%2); a copy is kept as %3")
                              .arg(name, why, QFileInfo(kept).fileName());
  return QFileInfo(kept).fileName();
}
