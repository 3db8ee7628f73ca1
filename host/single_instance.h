// One running Kivara per album. The guard is a lock file in the games
// folder, held for the whole run (host/album_lock.h: nothing left at its
// path locks the player out); beside it a local socket lets a later start
// hand its link to the running program and exit. The socket's name is
// derived from the games folder too, so starts with another USER or TMPDIR
// reach the same program; when the socket cannot be reached while the lock
// is held, the later start says so in a window and ends instead of running
// beside the first.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include "host/album_lock.h"

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The program holding the lock of `gamesFolder`'s album.
  explicit SingleInstance(const QString& gamesFolder);

  // The longest link passed on whole. A longer one arrives cut one byte
  // past this length, so the application can tell the player it is too long.
  static constexpr int kLinkLimit = 64 * 1024;

  // Hands `link` (possibly empty) to a running instance. True when one took
  // it, in which case this start ends.
  bool handOver(const QString& link);
  // Takes the album's lock for the rest of the run, and keeps it fresh for
  // starts on other hosts. False while another program holds it; `holder`
  // then describes that program. A folder where no lock can be made
  // (read-only) gives true, without a lock.
  bool lock(QString* holder = nullptr);
  // Whether this run holds the album's lock (lock() took it).
  bool holdsLock() const { return lock_ != nullptr; }
  // Starts answering later starts. False when the socket cannot be opened;
  // the program then runs without receiving links.
  bool listen();
  // Receives every later link on the UI thread; links that arrived before
  // are delivered at once, in order.
  void setListener(std::function<void(const QString&)> listener);

 Q_SIGNALS:
  // A later start asked for this window (with or without a link).
  void activationRequested();

 private:
  void deliver(const QString& link);

  QString folder_;
  QString name_;
  std::unique_ptr<AlbumLock> lock_;
  QTimer refresh_;
  QLocalServer server_;
  QStringList pending_;
  std::function<void(const QString&)> listener_;
};

// The games folder the program's album lives in: the documents folder
// followed by "/KivaraGames", as the application resolves it.
QString gamesFolderOfThisUser();
