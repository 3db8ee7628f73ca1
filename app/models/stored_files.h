// How every file of the games folder is read and written. A stored file is
// read only when it is a regular file (never through a symbolic link, never
// a pipe or a device, which would hang or never end) and only up to the
// largest size a real file of its kind can have. Writes go to a new
// temporary file beside the target, which then replaces the target's name in
// one rename: a crash or a full disk leaves the previous file, and a target
// that is a symbolic link is replaced itself, so nothing outside the folder
// is ever written. Failures carry the system's own reason.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The largest stored file of each kind. A game carries its undo and redo
// history, about 7000 bytes a step: some 38,000 steps fit, and the game
// writer leaves out the oldest beyond, so that every file it writes reads
// back (see SavedGame::toFileText).
constexpr qint64 kMaxStoredGameBytes = 256LL * 1024 * 1024;
constexpr qint64 kMaxStoredQueueBytes = 64LL * 1024 * 1024;
constexpr qint64 kMaxStoredSettingsBytes = 64LL * 1024;
constexpr qint64 kMaxStoredExemplarsBytes = 1024LL * 1024;
constexpr qint64 kMaxStoredGridImageBytes = 32LL * 1024 * 1024;

struct StoredFileRead {
  enum class Status { read, missing, refused };
  Status status = Status::missing;
  QByteArray bytes;  // the whole file when read
  QString reason;    // why it was refused
};

// Reads the whole file at `path` when it is a regular file of at most
// `maxBytes` bytes. A path that does not exist is missing; a symbolic link,
// any other kind of file, a larger file or a failed read is refused with its
// reason.
StoredFileRead readStoredFile(const QString& path, qint64 maxBytes);

// The bytes [first, second) of a file.
using FileRange = std::pair<qint64, qint64>;

struct StoredFileParts {
  StoredFileRead::Status status = StoredFileRead::Status::missing;
  std::vector<QByteArray> parts;  // each range's bytes when read
  QString reason;                 // why the file was refused
};

// Reads only the `ranges` of the file at `path`, each into its own part, when
// it is a regular file (as readStoredFile judges it) of exactly `size` bytes:
// a caller that knows the file reads the few bytes it needs of it. A file of
// any other size is refused.
StoredFileParts readStoredFileParts(const QString& path, qint64 size, const std::vector<FileRange>& ranges);

// A stored file held open for reading: it gives the bytes the file held when
// it was opened, whatever write replaces its name meanwhile (a write renames
// a new file over the name; the one held open stays readable, and its space
// on disk taken, until it is let go). Reads may come from any thread.
class HeldStoredFile {
 public:
  // Opens `path` when it is a regular file (as readStoredFile judges it) of
  // at most `maxBytes` bytes; null when it is not, and `failure` says why.
  static std::shared_ptr<const HeldStoredFile> open(const QString& path, qint64 maxBytes,
                                                    StoredFileRead* failure = nullptr);
  ~HeldStoredFile();
  HeldStoredFile(const HeldStoredFile&) = delete;
  HeldStoredFile& operator=(const HeldStoredFile&) = delete;

  const QString& path() const { return path_; }
  qint64 size() const { return size_; }
  // The whole file, refused when it is no longer `size` bytes long.
  StoredFileRead readAll() const;
  // Only the `ranges`, each into its own part.
  StoredFileParts readParts(const std::vector<FileRange>& ranges) const;

 private:
  HeldStoredFile(QString path, int fd, qint64 size) : path_(std::move(path)), fd_(fd), size_(size) {}
  QString path_;
  int fd_;
  qint64 size_;
};

// Replaces the file at `path` by `content` atomically; none on success, else
// "Could not write <file name>: <the system's reason>".
std::optional<QString> writeStoredFile(const QString& path, const QByteArray& content);

// The name of the file a temporary file of writeStoredFile named `name` was
// made for (".settings.json.k3v9q2xw1.tmp" for "settings.json"); none for a
// name that writeStoredFile never gives. A temporary file outlives its
// write only when the write was cut short (a kill, a crash, a power cut).
std::optional<QString> temporaryTargetName(const QString& name);

// One file of a batch: its path and its whole new content.
struct StoredFileWrite {
  QString path;
  QByteArray content;
};

// What puts a folder's file system on disk, given a descriptor of the folder:
// syncfs, unless a test watches the calls. 0 on success, else -1 and errno.
using StoredFilesSync = int (*)(int folder);

// Replaces every file of the batch as writeStoredFile does, each through a
// temporary file and a rename, with two syncs in all in the place of two for
// every file: all the contents go to their temporary files, one sync of the
// file system puts their data on disk, then the files are renamed into
// place and one sync of the folder puts the new names there. The outcome of
// each file, in order: none, or the reason as writeStoredFile says it. A
// sync that fails fails every file of its folder, none of them renamed.
std::vector<std::optional<QString>> writeStoredFiles(const std::vector<StoredFileWrite>& files,
                                                     StoredFilesSync sync = nullptr);

// Moves a stored file that could not be read out of the way before the first
// write over it: it is renamed to "<name>.damaged" (or "<name>.damaged-2",
// "-3", ... when that exists), which keeps its content for the user. The
// log says what happened. True when nothing stands at `path` any more (the
// file was moved, or was gone already); false when it could not be moved (or
// is a folder, which stays), and then it must not be written over.
bool keepDamagedFile(const QString& path, const QString& why);

// Keeps a copy of a stored file whose content could be read only in part,
// before the part that could not be read is lost in the next write over it:
// the same bytes under the name keepDamagedFile would choose, the file
// itself left in place. Returns the copy's file name; none (and a line in
// the log) when the file could not be read or the copy not written.
// `content`, when given, is the file's content as the caller read it, which
// the copy then holds (the file may have been written anew since).
std::optional<QString> keepDamagedCopy(const QString& path, const QString& why,
                                       const std::optional<QByteArray>& content = std::nullopt);
