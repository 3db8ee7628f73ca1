#include "app/platform/qt_platform_services.h"

#include <QFile>
#include <QFileDialog>
#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <zbar.h>

#include "app/platform/host_interface.h"
#include "app/platform/platform_services.h"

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

class _ZbarCameraScan : public CameraScanService {
 public:
  bool isAvailable() override { return !QMediaDevices::videoInputs().isEmpty(); }
  QStringList decodeFrame(const QImage& frame) override {
    const QImage grey = frame.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) return {};
    // zbar wants tightly packed rows.
    QByteArray packed;
    packed.reserve(grey.width() * grey.height());
    for (int y = 0; y < grey.height(); ++y)
      packed.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image image(grey.width(), grey.height(), "Y800", packed.constData(), packed.size());
    QStringList texts;
    if (scanner.scan(image) > 0)
      for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol)
        texts.append(QString::fromStdString(symbol->get_data()));
    image.set_data(nullptr, 0);
    return texts;
  }
};

class _BuildPackageInfo : public PackageInfoService {
 public:
  QString buildNumber() override { return QString(); }
};

class _NoWebView : public WebViewService {};

}  // namespace

void installQtPlatformServices(const KivaraHost& host) {
  PlatformServices& services = PlatformServices::instance();
  for (const QString& name : host.registeredServices) {
    if (name == "DeepLinkService") services.deepLinks = std::make_unique<_HostDeepLinks>(host);
    else if (name == "AudioService") services.audio = std::make_unique<_SoundEffectAudio>();
    else if (name == "FileSelectionService") services.fileSelection = std::make_unique<_DialogFileSelection>();
    else if (name == "CameraScanService") services.cameraScan = std::make_unique<_ZbarCameraScan>();
    else if (name == "PackageInfoService") services.packageInfo = std::make_unique<_BuildPackageInfo>();
    else if (name == "WebViewService") services.webView = std::make_unique<_NoWebView>();
  }
}
