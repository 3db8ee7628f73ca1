// One running Kivara per user and home folder. A later start hands its link
// to the running program through a local socket and exits; the running one
// passes the link on to the application.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  SingleInstance();

  // Hands `link` (possibly empty) to a running instance. True when one took
  // it, in which case this start ends.
  bool handOver(const QString& link);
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

  QString name_;
  QLocalServer server_;
  QStringList pending_;
  std::function<void(const QString&)> listener_;
};
