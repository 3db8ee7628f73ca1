#include "app/platform/qt_platform_services.h"

#include <QAudioDevice>
#include <QCamera>
#include <QCameraDevice>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/background_pool.h"
#include "app/platform/kivara_host.h"
#include "app/platform/platform_services.h"
#include "app/platform/qr_frame_decoder.h"

namespace {

class _HostDeepLinks : public DeepLinkService {
 public:
  explicit _HostDeepLinks(const KivaraHost& host) : launchLink_(host.launchLink), listen_(host.listenForLinks) {}
  std::optional<QString> initialLink() override {
    if (launchLink_.isEmpty()) return std::nullopt;
    return launchLink_;
  }
  void listen(std::function<void(const QString&)> listener) override {
    if (listen_) listen_(std::move(listener));
  }

 private:
  QString launchLink_;
  std::function<void(std::function<void(const QString&)>)> listen_;
};

// A player over one QSoundEffect, which keeps its sound loaded and starts
// it without delay. Without an audio output the player has no effect object
// and stays silent; it still checks that the asset exists.
class _SoundEffectPlayer : public AudioPlayer {
 public:
  _SoundEffectPlayer() {
    if (!QMediaDevices::audioOutputs().isEmpty()) effect_ = std::make_unique<QSoundEffect>();
  }
  std::optional<QString> setSource(const QString& assetKey) override {
    if (!QFile::exists(":/assets/" + assetKey)) return "no such sound asset: " + assetKey;
    source_ = assetKey;
    if (effect_) effect_->setSource(QUrl("qrc:/assets/" + assetKey));
    return std::nullopt;
  }
  void setVolume(double volume) override {
    if (effect_) effect_->setVolume(static_cast<float>(volume));
  }
  void play(const QString& assetKey) override {
    if (assetKey != source_ && setSource(assetKey)) return;
    if (!effect_) return;
    effect_->stop();
    effect_->play();
  }
  void resume() override {
    if (effect_) effect_->play();
  }
  void stop() override {
    if (effect_) effect_->stop();
  }

 private:
  std::unique_ptr<QSoundEffect> effect_;
  QString source_;
};

class _SoundEffectAudio : public AudioService {
 public:
  std::unique_ptr<AudioPlayer> createPlayer() override { return std::make_unique<_SoundEffectPlayer>(); }
};

class _DialogFileSelection : public FileSelectionService {
 public:
  std::optional<QString> pickFile(QWidget* parent, const QString& title, const QString& nameFilter) override {
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), nameFilter, nullptr,
                                                      QFileDialog::ReadOnly);
    if (path.isEmpty()) return std::nullopt;
    return path;
  }
};

// Whether the camera's device node exists but this user may not open it:
// the desktop's form of a refused camera permission.
bool _cameraAccessRefused(const QCameraDevice& device) {
  const QString path = QString::fromUtf8(device.id());
  if (!path.startsWith("/dev/")) return false;
  const QFileInfo node(path);
  return node.exists() && !(node.isReadable() && node.isWritable());
}

// The format with the most pixels that stays within 1280 x 720: enough for
// a code held up to the camera, and cheap to convert and decode.
std::optional<QCameraFormat> _scanFormat(const QCameraDevice& device) {
  std::optional<QCameraFormat> best;
  for (const QCameraFormat& format : device.videoFormats()) {
    const QSize size = format.resolution();
    if (size.width() > 1280 || size.height() > 720) continue;
    if (!best || size.width() * size.height() > best->resolution().width() * best->resolution().height())
      best = format;
  }
  return best;
}

// A Qt Multimedia camera whose frames reach the scanner through a video
// sink. The sink may signal on a worker thread; the connections go through
// a context object on the UI thread, so every listener runs there, and they
// end when the source is destroyed.
class _QtCameraFrameSource : public CameraFrameSource {
 public:
  explicit _QtCameraFrameSource(const QCameraDevice& device) : device_(device), camera_(device) {
    if (std::optional<QCameraFormat> format = _scanFormat(device)) camera_.setCameraFormat(*format);
    capture_.setCamera(&camera_);
    capture_.setVideoSink(&sink_);
  }
  ~_QtCameraFrameSource() override {
    context_.reset();
    camera_.stop();
  }

  void start(std::function<void(const QImage&)> onFrame,
             std::function<void(const CameraScanError&)> onError) override {
    auto reportOnce = std::make_shared<std::function<void(const CameraScanError&)>>(std::move(onError));
    auto report = [reportOnce](const CameraScanError& error) {
      if (!*reportOnce) return;
      auto listener = std::exchange(*reportOnce, nullptr);
      listener(error);
    };
    if (_cameraAccessRefused(device_)) {
      QTimer::singleShot(0, context_.get(), [report] {
        report({CameraScanError::Code::permissionDenied, "camera access refused"});
      });
      return;
    }
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, context_.get(),
                     [this, onFrame = std::move(onFrame)](const QVideoFrame& frame) {
                       if (stopped_) return;
                       const QImage image = frame.toImage();
                       if (!image.isNull()) onFrame(image);
                     });
    QObject::connect(&camera_, &QCamera::errorOccurred, context_.get(),
                     [report](QCamera::Error error, const QString& text) {
                       if (error != QCamera::NoError) report({CameraScanError::Code::genericError, text});
                     });
    camera_.start();
  }

  void stop(std::function<void()> onStopped) override {
    stopped_ = true;
    camera_.stop();
    QTimer::singleShot(0, context_.get(), std::move(onStopped));
  }

 private:
  QCameraDevice device_;
  QCamera camera_;
  QMediaCaptureSession capture_;
  QVideoSink sink_;
  std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
  bool stopped_ = false;
};

// Cameras come from a list of video inputs: Qt Multimedia's own in the
// program. The list is read on a worker by prepare() and again when asked.
class _ZbarCameraScan : public CameraScanService {
 public:
  explicit _ZbarCameraScan(std::function<QList<QCameraDevice>()> videoInputs) : videoInputs_(std::move(videoInputs)) {}

  // The first look for video inputs loads Qt Multimedia's backend (GStreamer
  // starts and reads its plug-in registry); later looks are quick.
  QFuture<void> prepare() override {
    if (!prepared_.isValid())
      prepared_ = QtConcurrent::run(&backgroundPool(), [videoInputs = videoInputs_] { (void)videoInputs(); });
    return prepared_;
  }
  bool isAvailable() override { return !videoInputs_().isEmpty(); }
  QStringList decodeFrame(const QImage& frame) override { return decodeQrFrame(frame); }
  // The rear-facing camera, else the system's default one, else the first.
  std::unique_ptr<CameraFrameSource> openCamera() override {
    const QList<QCameraDevice> devices = videoInputs_();
    if (devices.isEmpty()) return nullptr;
    auto chosen = std::find_if(devices.begin(), devices.end(),
                               [](const QCameraDevice& d) { return d.position() == QCameraDevice::BackFace; });
    if (chosen == devices.end())
      chosen = std::find_if(devices.begin(), devices.end(), [](const QCameraDevice& d) { return d.isDefault(); });
    if (chosen == devices.end()) chosen = devices.begin();
    return std::make_unique<_QtCameraFrameSource>(*chosen);
  }

 private:
  std::function<QList<QCameraDevice>()> videoInputs_;
  QFuture<void> prepared_;
};

class _BuildPackageInfo : public PackageInfoService {
 public:
  QString buildNumber() override { return QString(); }
};

class _NoWebView : public WebViewService {};

}  // namespace

std::unique_ptr<CameraScanService> makeQtCameraScanService(std::function<QList<QCameraDevice>()> videoInputs) {
  return std::make_unique<_ZbarCameraScan>(std::move(videoInputs));
}

void installQtPlatformServices(const KivaraHost& host) {
  PlatformServices& services = PlatformServices::instance();
  for (const QString& name : host.registeredServices) {
    if (name == "DeepLinkService") services.deepLinks = std::make_unique<_HostDeepLinks>(host);
    else if (name == "AudioService") services.audio = std::make_unique<_SoundEffectAudio>();
    else if (name == "FileSelectionService") services.fileSelection = std::make_unique<_DialogFileSelection>();
    else if (name == "CameraScanService") services.cameraScan = makeQtCameraScanService(&QMediaDevices::videoInputs);
    else if (name == "PackageInfoService") services.packageInfo = std::make_unique<_BuildPackageInfo>();
    else if (name == "WebViewService") services.webView = std::make_unique<_NoWebView>();
  }
}
