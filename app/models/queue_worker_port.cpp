#include "app/models/queue_worker_port.h"

#include <mutex>

namespace detail {

struct PortChannel {
  std::mutex mutex;
  QueueMessageReceiver* receiver = nullptr;         // under mutex; null once closed
  std::function<void(const QVariantMap&)> handler;  // used only on the receiver's thread
};

}  // namespace detail

bool QueueMessagePort::send(const QVariantMap& message) const {
  if (channel_ == nullptr) return false;
  std::lock_guard lock(channel_->mutex);
  if (channel_->receiver == nullptr) return false;
  // Posted while the receiver is known to exist: its destructor closes the
  // channel under the same lock first, and Qt drops the events of a deleted
  // object.
  QMetaObject::invokeMethod(
      channel_->receiver,
      [channel = channel_, message] {
        {
          std::lock_guard lock(channel->mutex);
          if (channel->receiver == nullptr) return;
        }
        channel->handler(message);
      },
      Qt::QueuedConnection);
  return true;
}

QueueMessageReceiver::QueueMessageReceiver(std::function<void(const QVariantMap&)> handler, QObject* parent)
    : QObject(parent), channel_(std::make_shared<detail::PortChannel>()) {
  channel_->receiver = this;
  channel_->handler = std::move(handler);
}

QueueMessageReceiver::~QueueMessageReceiver() { close(); }

void QueueMessageReceiver::close() {
  std::lock_guard lock(channel_->mutex);
  channel_->receiver = nullptr;
}
