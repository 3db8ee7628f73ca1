// The lock file that keeps a second Kivara off an album: ".kivara.lock" in
// the games folder, a QLockFile held for the whole run.
//
// Before QLockFile reads or removes anything, the path is looked at without
// following it, so that no state a crash, a power cut or a stray program can
// leave there locks the player out or hangs the start:
// - anything but a regular file (a directory, a symbolic link, dangling or
//   not, a FIFO, a socket) is no lock QLockFile wrote: a directory is moved
//   aside inside the games folder, anything else removed; a link is never
//   followed, so nothing outside the folder is read or written;
// - a regular file that cannot be read or does not name its owner (empty,
//   as a power cut can leave it) is stale and removed;
// - a lock of this machine's id from another boot is stale when it was
//   last touched before this boot began; one touched since comes from a
//   running machine with the same id (machines cloned from one image
//   sharing a home folder) and is judged as another host's, by its age;
// - a lock from another host, or from another machine (both machine ids
//   known and different, whatever the host names say), cannot be checked
//   for a live owner; the program holding a lock touches it every
//   kRefreshMs, so one untouched for longer than kForeignStaleMs has no
//   owner left (a program on another host that shares the folder keeps its
//   lock young);
// - a lock from this machine's present boot is left to QLockFile, which
//   checks whether its process still runs.
// A lock judged live is answered "held" without asking QLockFile, whose own
// rules would call some of them stale and remove them.
// Starts of the program take a short exclusive lock on the folder itself
// (flock) around this, so two starts never judge and remove each other's
// locks at the same time.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

// The owner a lock file names.
struct AlbumLockOwner {
  qint64 pid = 0;
  QString application;
  QString host;
  QByteArray machineId;  // empty in the files of older writers
  QByteArray bootId;
};

class AlbumLock {
 public:
  static constexpr const char* kFileName = ".kivara.lock";
  static constexpr qint64 kRefreshMs = 60 * 1000;
  static constexpr qint64 kForeignStaleMs = 10 * 60 * 1000;

  enum class Outcome {
    taken,       // this program holds the lock
    noLockHere,  // the folder cannot hold a lock (read-only): run without one
    held,        // another program holds it; `holder()` describes it
  };

  explicit AlbumLock(const QString& gamesFolder);
  ~AlbumLock();  // releases a lock taken
  AlbumLock(const AlbumLock&) = delete;
  AlbumLock& operator=(const AlbumLock&) = delete;

  Outcome take();
  // Marks the held lock as alive for starts on other hosts (its time of
  // change becomes now); nothing when no lock is held.
  void refresh();

  QString path() const { return path_; }
  // "process 1234 on host", or "another program" when the lock names none.
  QString holder() const { return holder_; }
  // What was cleared from the lock path before the lock was taken ("removed
  // a symbolic link"), for the diagnostic line; empty when nothing was.
  QString cleared() const { return cleared_; }

 private:
  enum class PathState {
    clear,      // nothing at the path now: the lock can be written
    live,       // a live program's lock; `holder_` names it
    staleKept,  // something stale stays, as the folder cannot be changed
  };
  // Clears the path of what is no live lock.
  PathState _clearWhatIsNoLock();

  QString folder_;
  QString path_;
  std::unique_ptr<QLockFile> lock_;
  QString holder_;
  QString cleared_;
};

// The owner named by a lock file's text (QLockFile's lines: process id,
// application, host, machine id, boot id); none when it names no process.
std::optional<AlbumLockOwner> albumLockOwner(const QByteArray& text);
