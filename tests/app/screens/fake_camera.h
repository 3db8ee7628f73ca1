// A camera for the scanner tests: a camera service whose frame source the
// test drives by hand, delivering pictures as frames or failing to start,
// and which is ready at once or when the test says.
// Frames are decoded by the scanner's own zbar path unless a test gives
// another decoder. Installed in the platform registry for the fixture's
// life.
#pragma once

#include <QFuture>
#include <QImage>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "app/platform/platform_services.h"
#include "app/platform/qr_frame_decoder.h"

namespace kivara::test {

// What the test sees of the camera the screen opened; it outlives the
// source, which the screen owns.
struct FakeCameraState {
  bool opened = false;
  bool started = false;
  bool alive = false;
  int stops = 0;
  std::function<void(const QImage&)> onFrame;
  std::function<void(const CameraScanError&)> onError;
};

class FakeFrameSource : public CameraFrameSource {
 public:
  FakeFrameSource(std::shared_ptr<FakeCameraState> state, std::optional<CameraScanError> startError)
      : state_(std::move(state)), startError_(std::move(startError)), context_(std::make_unique<QObject>()) {
    state_->opened = true;
    state_->alive = true;
  }
  ~FakeFrameSource() override {
    state_->alive = false;
    state_->onFrame = nullptr;
    state_->onError = nullptr;
  }
  void start(std::function<void(const QImage&)> onFrame, std::function<void(const CameraScanError&)> onError) override {
    state_->started = true;
    state_->onFrame = std::move(onFrame);
    state_->onError = std::move(onError);
    if (startError_) {
      QTimer::singleShot(0, context_.get(), [state = state_, error = *startError_] {
        if (state->onError) state->onError(error);
      });
    }
  }
  void stop(std::function<void()> onStopped) override {
    ++state_->stops;
    state_->onFrame = nullptr;
    QTimer::singleShot(0, context_.get(), std::move(onStopped));
  }

 private:
  std::shared_ptr<FakeCameraState> state_;
  std::optional<CameraScanError> startError_;
  std::unique_ptr<QObject> context_;
};

class FakeCameraService : public CameraScanService {
 public:
  bool available = true;
  std::optional<CameraScanError> startError;
  std::function<QStringList(const QImage&)> decoder = decodeQrFrame;
  std::shared_ptr<FakeCameraState> state = std::make_shared<FakeCameraState>();
  // What prepare() gives (none: ready at once), how often it was asked, and
  // how long a look for cameras before it finished holds up its caller, as
  // the media backend's first load does.
  std::optional<QFuture<void>> preparing;
  int prepares = 0;
  int lookBeforeReadyMs = 0;
  bool lookedBeforeReady = false;

  QFuture<void> prepare() override {
    ++prepares;
    return preparing ? *preparing : QtFuture::makeReadyFuture();
  }
  bool isAvailable() override {
    if (preparing && !preparing->isFinished()) {
      lookedBeforeReady = true;
      QThread::msleep(lookBeforeReadyMs);
    }
    return available;
  }
  QStringList decodeFrame(const QImage& frame) override { return decoder(frame); }
  std::unique_ptr<CameraFrameSource> openCamera() override {
    if (!available) return nullptr;
    state = std::make_shared<FakeCameraState>();
    return std::make_unique<FakeFrameSource>(state, startError);
  }

  // Hands a picture to the running camera's frame listener.
  bool deliver(const QImage& frame) const {
    if (!state->onFrame) return false;
    state->onFrame(frame);
    return true;
  }
};

// Puts a fake camera service into the registry, and takes it out again.
class InstalledFakeCamera {
 public:
  InstalledFakeCamera() {
    auto service = std::make_unique<FakeCameraService>();
    camera = service.get();
    PlatformServices::instance().cameraScan = std::move(service);
  }
  ~InstalledFakeCamera() { PlatformServices::instance().cameraScan.reset(); }
  FakeCameraService* camera;
};

}  // namespace kivara::test
