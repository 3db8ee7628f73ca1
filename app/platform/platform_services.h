// The platform services the application uses, one small interface each, and
// the registry that holds the ones in use. The application's entry fills the
// registry with the Qt implementations of the services the host registered;
// tests install fakes in their place.
#pragma once

#include <QFuture>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Incoming custom-scheme links: the one the program was started with, and
// those handed to it while it runs.
class DeepLinkService {
 public:
  virtual ~DeepLinkService() = default;
  virtual std::optional<QString> initialLink() = 0;
  // The listener is called on the UI thread for every later link.
  virtual void listen(std::function<void(const QString&)> listener) = 0;
};

// One audio player: a sound among the application's assets, by key
// ("sounds/tock.wav"), with its volume. Playing never blocks and never fails
// loudly; where no audio device exists a player is quietly silent.
class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  // Loads the asset into the player so that it starts at once when played;
  // the reason when the asset cannot be loaded.
  virtual std::optional<QString> setSource(const QString& assetKey) = 0;
  // 0 (silent) to 1 (full volume).
  virtual void setVolume(double volume) = 0;
  // Plays the asset from its start (loading it first when it is not the
  // player's source).
  virtual void play(const QString& assetKey) = 0;
  // Starts the loaded source.
  virtual void resume() = 0;
  virtual void stop() = 0;
};

// Makes audio players.
class AudioService {
 public:
  virtual ~AudioService() = default;
  virtual std::unique_ptr<AudioPlayer> createPlayer() = 0;
};

// Lets the user pick one file to read; the file is opened read-only.
class FileSelectionService {
 public:
  virtual ~FileSelectionService() = default;
  // The picked file's path, or none when the user cancelled.
  virtual std::optional<QString> pickFile(QWidget* parent, const QString& title, const QString& nameFilter) = 0;
};

// Why a camera did not start or stopped delivering: a refused permission,
// or any other failure (no device, a device that cannot be opened, a
// failure while running).
struct CameraScanError {
  enum class Code { permissionDenied, genericError };
  Code code = Code::genericError;
  QString message;
};

// One opened camera, the source of the scanner's frames. It is used on the
// UI thread and calls its listeners there. Destroying it stops the camera
// and drops the listeners.
class CameraFrameSource {
 public:
  virtual ~CameraFrameSource() = default;
  // Starts the camera: every frame goes to `onFrame` until the camera
  // stops; a failure to start or while running goes to `onError` once.
  virtual void start(std::function<void(const QImage&)> onFrame,
                     std::function<void(const CameraScanError&)> onError) = 0;
  // Stops the camera; `onStopped` is called afterwards (never inside this
  // call), whether or not the stop succeeded. No frame arrives after it.
  virtual void stop(std::function<void()> onStopped) = 0;
};

// Reads QR codes from camera frames. Without a camera device it is not
// available and the scanner screen says so.
class CameraScanService {
 public:
  virtual ~CameraScanService() = default;
  // Gets ready to look for cameras: the first look of a session can take a
  // second or more (the media backend loads), so the Qt service does it on a
  // worker. Once the future has finished, isAvailable() and openCamera()
  // answer at once. Every call gives the same future; called on the UI
  // thread.
  virtual QFuture<void> prepare() { return QtFuture::makeReadyFuture(); }
  // Whether a camera is there; call it once prepare() has finished.
  virtual bool isAvailable() = 0;
  // Decodes the QR codes of one frame; the texts of the codes found, in the
  // order the decoder lists them. Safe to call from any thread.
  virtual QStringList decodeFrame(const QImage& frame) = 0;
  // Opens the rear-facing camera (else the default one), not yet started;
  // null when there is none.
  virtual std::unique_ptr<CameraFrameSource> openCamera() = 0;
};

// The application package's information.
class PackageInfoService {
 public:
  virtual ~PackageInfoService() = default;
  // The build number of the installed package, or empty.
  virtual QString buildNumber() = 0;
};

// A web view: registered by the host like the others, though no screen shows one.
class WebViewService {
 public:
  virtual ~WebViewService() = default;
};

struct PlatformServices {
  std::unique_ptr<DeepLinkService> deepLinks;
  std::unique_ptr<AudioService> audio;
  std::unique_ptr<FileSelectionService> fileSelection;
  std::unique_ptr<CameraScanService> cameraScan;
  std::unique_ptr<PackageInfoService> packageInfo;
  std::unique_ptr<WebViewService> webView;

  // The process's registry. Services not installed are null; callers treat
  // a missing service as one that is not available.
  static PlatformServices& instance();
};
