// The scan screen: the camera picture with an aiming frame, waiting for the
// first QR code that holds text, which becomes the page's result. Frames
// come from the camera service's frame source and are decoded off the UI
// thread, one at a time (frames that arrive meanwhile are only shown).
// Without a camera, or when it cannot start, the page says why instead and
// offers the way back. The page opens at once: while the camera service is
// still getting ready (its first look for cameras can take a second), the
// picture stays black, and the camera opens when the service is ready.
#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/platform/platform_services.h"

class QLabel;
class QStackedLayout;
namespace detail { class CameraPicture; }
class _ScanUnavailable;

class QrScanScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kAimSize = 240;
  static constexpr const char* kPermissionMessage =
      "Camera access was denied. Enable it in Settings, or paste the puzzle link on the Import screen instead.";
  static constexpr const char* kUnavailableMessage =
      "QR scanning isn't available here. Paste the puzzle link on the Import screen instead.";

  // Opens the camera of the registered camera service once the service is
  // ready; it starts when the page has been shown.
  explicit QrScanScreen(QWidget* parent = nullptr);
  ~QrScanScreen() override;

  // The camera's frame handler: shows the frame and, unless a code was
  // taken or a decode is running, decodes it.
  void handleFrame(const QImage& frame);

  // Why the camera picture is not shown, or none while it is.
  const std::optional<CameraScanError>& unavailableReason() const { return unavailable_; }
  // A code has been taken; the page is closing with it.
  bool handled() const { return handled_; }
  // A frame is being decoded or its codes have not been looked at yet.
  bool isDecoding() const { return decodeBusy_; }

  // The hint under the aiming frame.
  static QString hintText();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void _openCamera();
  void _startCamera();
  void _showUnavailable(CameraScanError error);
  void _onDetect(const QStringList& codes);
  bool _isOpen() const;

  std::unique_ptr<CameraFrameSource> camera_;
  // The camera service getting ready; the page's own, so that nothing
  // reaches a page that has gone.
  QFutureWatcher<void> preparing_;
  bool opened_ = false;   // the camera was opened, or found missing
  bool shown_ = false;
  bool started_ = false;
  bool handled_ = false;
  std::optional<CameraScanError> unavailable_;
  // The decode of one frame at a time. Its result comes back through the
  // watcher, which belongs to the page: once the page is gone no result can
  // reach it, whenever the decode ends.
  QFutureWatcher<QStringList> decoding_;
  bool decodeBusy_ = false;
  QStackedLayout* views_;
  detail::CameraPicture* picture_;
  _ScanUnavailable* unavailableView_ = nullptr;
};

// Pushes the scan screen on the navigator of `context`; `onResult` gets the
// scanned text, or none when the user went back.
void scanQrPuzzle(QWidget* context, std::function<void(std::optional<QString>)> onResult);
