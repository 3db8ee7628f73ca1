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

#include <atomic>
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

// Replaces the file at `path` by `content` atomically; none on success, else
// "Could not write <file name>: <the system's reason>". The write is done
// once the folder's new entry is on disk too: a failed sync of the folder
// fails it. `stop`, when given and set meanwhile, ends a long write before
// its rename, the previous file left as it was.
std::optional<QString> writeStoredFile(const QString& path, const QByteArray& content,
                                       const std::atomic<bool>* stop = nullptr);

// Removes the file at `path`, then puts the folder's entries on disk; none
// on success (and for a path that is not there), else "Could not remove
// <file name>: <the system's reason>".
std::optional<QString> removeStoredFile(const QString& path);

// Puts the entries of the folder `folder` on disk (a rename or removal in
// it whose own sync failed); none on success, else "Could not sync <folder
// name>: <the system's reason>".
std::optional<QString> syncStoredFolder(const QString& folder);

// What a look at a file sees without reading it: enough to tell that it
// was written or replaced since (size, change time, inode). A path that
// cannot be looked at reads as not there.
struct StoredFileStat {
  bool exists = false;
  bool regular = false;  // a regular file, not a link, folder or device
  qint64 size = 0;
  qint64 changedNs = 0;
  quint64 inode = 0;
  quint64 device = 0;
  bool operator==(const StoredFileStat&) const = default;
};
StoredFileStat statStoredFile(const QString& path);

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

// What puts a folder's entries on disk after each rename and removal here
// (fsync of the folder), unless a test watches the calls; none restores it.
void setStoredFolderSyncForTests(StoredFilesSync sync);

// Replaces every file of the batch as writeStoredFile does, each through a
// temporary file and a rename, with two syncs in all in the place of two for
// every file: all the contents go to their temporary files, one sync of the
// file system puts their data on disk, then the files are renamed into
// place and one sync of the folder puts the new names there. The outcome of
// each file, in order: none, or the reason as writeStoredFile says it. A
// sync of the data that fails fails every file of its folder, none of them
// renamed; a sync of the folder that fails fails every file renamed there.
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
