// Message ports between the queue store and its workers. A receiver lives on
// the thread that handles its messages; the ports it hands out are copies of
// its send side, safe to use from any thread. Every message is a map copied
// into the receiver's event queue and handled there, one at a time, in the
// order sent. Once the receiver is closed or gone, messages still queued
// for it and any sent later are dropped.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace detail { struct PortChannel; }

class QueueMessagePort {
 public:
  // A port that leads nowhere ("none").
  QueueMessagePort() = default;

  // Queues a copy of the message for the receiver; false when the port leads
  // nowhere or its receiver is closed.
  bool send(const QVariantMap& message) const;
  bool isNone() const { return channel_ == nullptr; }

  bool operator==(const QueueMessagePort& other) const { return channel_ == other.channel_; }

 private:
  friend class QueueMessageReceiver;
  explicit QueueMessagePort(std::shared_ptr<detail::PortChannel> channel) : channel_(std::move(channel)) {}
  std::shared_ptr<detail::PortChannel> channel_;
};

Q_DECLARE_METATYPE(QueueMessagePort)

class QueueMessageReceiver : public QObject {
  Q_OBJECT

 public:
  // `handler` runs on this object's thread for every message that arrives.
  explicit QueueMessageReceiver(std::function<void(const QVariantMap&)> handler, QObject* parent = nullptr);
  ~QueueMessageReceiver() override;

  QueueMessagePort sendPort() const { return QueueMessagePort(channel_); }
  // From any thread: nothing more is handled, queued messages included.
  void close();

 private:
  std::shared_ptr<detail::PortChannel> channel_;
};
