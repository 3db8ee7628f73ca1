#include "host/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>

namespace {

constexpr int kConnectMs = 500;
constexpr int kLinkLimit = 64 * 1024;

}  // namespace

SingleInstance::SingleInstance() {
  // Per user and per home folder, so that a test run with its own home never
  // reaches the user's running program.
  const QByteArray home = QDir::homePath().toUtf8();
  name_ = QString("kivara-%1-%2")
              .arg(qEnvironmentVariable("USER", "user"))
              .arg(QString::fromLatin1(QCryptographicHash::hash(home, QCryptographicHash::Sha1).toHex().left(12)));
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
      connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
        buffer->append(socket->readAll());
        if (buffer->size() > kLinkLimit) socket->abort();
      });
      connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const QString link = buffer->size() <= kLinkLimit ? QString::fromUtf8(*buffer).trimmed() : QString();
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
