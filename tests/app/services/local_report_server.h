// A tiny HTTP/1.1 server on 127.0.0.1 for the bug-report tests: it records
// each request (method, path, headers, body) and answers with the status it
// is told to, or not at all.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

struct RecordedRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

class LocalReportServer : public QObject {
 public:
  LocalReportServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
      }
    });
  }

  // "http://127.0.0.1:<port>"
  QString origin() const { return QString("http://127.0.0.1:%1").arg(server_.serverPort()); }
  quint16 port() const { return server_.serverPort(); }

  // The answer to the next requests: a status with extra header lines, or
  // silence (answerNever) to let the client run out of time.
  void answer(int status, QByteArray extraHeaders = {}) {
    status_ = status;
    extraHeaders_ = std::move(extraHeaders);
  }
  void answerNever() { status_ = 0; }

  const std::vector<RecordedRequest>& requests() const { return requests_; }

 private:
  void read(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    RecordedRequest request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const int colon = lines[i].indexOf(':');
      if (colon > 0)
        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length").toInt();
    if (buffer.size() < end + 4 + length) return;
    request.body = buffer.mid(end + 4, length);
    buffers_.remove(socket);
    requests_.push_back(request);
    if (status_ == 0) return;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status_) + " Status\r\n";
    if (status_ != 204) response += "Content-Length: 0\r\n";
    response += extraHeaders_ + "Connection: close\r\n\r\n";
    socket->write(response);
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QMap<QTcpSocket*, QByteArray> buffers_;
  std::vector<RecordedRequest> requests_;
  int status_ = 200;
  QByteArray extraHeaders_;
};
