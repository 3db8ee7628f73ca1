#include "host/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kConnectMs = 500;

// The folder the socket lives in: the user's runtime folder when there is
// one (it does not change with TMPDIR), else the temporary folder.
QString _socketFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
  return QDir::tempPath();
}

}  // namespace

QString gamesFolderOfThisUser() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/KivaraGames";
}

SingleInstance::SingleInstance(const QString& gamesFolder) : folder_(gamesFolder) {
  // Named after the album and the user's id, so that a test run with its own
  // home never reaches the user's running program.
  QDir().mkpath(folder_);
  const QString canonical = QFileInfo(folder_).canonicalFilePath();
  const QByteArray album = (canonical.isEmpty() ? QDir::cleanPath(folder_) : canonical).toUtf8();
  name_ = QString("%1/kivara-%2-%3")
              .arg(_socketFolder())
              .arg(::getuid())
              .arg(QString::fromLatin1(QCryptographicHash::hash(album, QCryptographicHash::Sha1).toHex().left(16)));
}

bool SingleInstance::lock(QString* holder) {
  lock_ = std::make_unique<AlbumLock>(folder_);
  const AlbumLock::Outcome outcome = lock_->take();
  if (!lock_->cleared().isEmpty())
    std::fprintf(stderr, "Kivara: %s at %s\n", qPrintable(lock_->cleared()),
                 QFile::encodeName(lock_->path()).constData());
  switch (outcome) {
    case AlbumLock::Outcome::taken:
      refresh_.setInterval(AlbumLock::kRefreshMs);
      // The lock stays fresh while this program runs (a lambda cannot be a
      // unique connection, so a second lock first drops the first one's).
      disconnect(&refresh_, &QTimer::timeout, this, nullptr);
      connect(&refresh_, &QTimer::timeout, this, [this] { lock_->refresh(); });
      refresh_.start();
      return true;
    case AlbumLock::Outcome::noLockHere:
      // A folder the lock cannot be written in cannot be written by a second
      // program either: run without the lock.
      std::fprintf(stderr, "Kivara: cannot lock the album %s; running without its lock\n",
                   QFile::encodeName(folder_).constData());
      lock_.reset();
      return true;
    case AlbumLock::Outcome::held:
      break;
  }
  if (holder != nullptr) *holder = lock_->holder();
  lock_.reset();
  return false;
}

bool SingleInstance::handOver(const QString& link) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kConnectMs)) return false;
  socket.write(link.toUtf8());
  socket.flush();
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMs);
  return true;
}

bool SingleInstance::listen() {
  QLocalServer::removeServer(name_);  // a socket left by a program that crashed
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(name_)) return false;
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      auto* buffer = new QByteArray();
      // At most one byte past the limit is kept: enough to tell a link that
      // is too long, without holding all of it.
      connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
        buffer->append(socket->read(kLinkLimit + 1 - buffer->size()));
        if (buffer->size() > kLinkLimit) socket->abort();
      });
      connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
        if (buffer->size() <= kLinkLimit) buffer->append(socket->read(kLinkLimit + 1 - buffer->size()));
        const QString link = QString::fromUtf8(*buffer).trimmed();
        delete buffer;
        socket->deleteLater();
        Q_EMIT activationRequested();
        if (!link.isEmpty()) deliver(link);
      });
    }
  });
  return true;
}

void SingleInstance::setListener(std::function<void(const QString&)> listener) {
  listener_ = std::move(listener);
  const QStringList waiting = std::exchange(pending_, {});
  for (const QString& link : waiting) listener_(link);
}

void SingleInstance::deliver(const QString& link) {
  if (listener_) listener_(link);
  else pending_.append(link);
}
