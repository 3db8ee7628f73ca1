// The scan screen's test fixture: camera frames showing a code (or none),
// and the screen opened on a navigator over a fake camera.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/screens/qr_scan_screen.h"
#include "app/screens/qr_share_screen.h"
#include "app/widgets/navigator.h"
#include "tests/app/screens/fake_camera.h"
#include "tests/app/screens/screen_fixtures.h"

namespace kivara::test {

inline const QString kLink = QStringLiteral("kivara://import?m=0&a=1&c=") + QString(81, u'.');

// A camera frame: the code of `text` on a grey background, as if held up to
// the camera.
inline QImage frameShowing(const QString& text) {
  QImage frame(640, 480, QImage::Format_RGB32);
  frame.fill(QColor(90, 90, 90));
  QPainter p(&frame);
  p.fillRect(QRect(180, 100, 280, 280), Qt::white);
  p.drawImage(200, 120, drawShareCode(text));
  return frame;
}

inline QImage emptyFrame() {
  QImage frame(640, 480, QImage::Format_RGB32);
  frame.fill(QColor(90, 90, 90));
  return frame;
}

class QrScanScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    navigator = std::make_unique<Navigator>();
    navigator->setAnimated(false);
    navigator->resize(kPortraitSize);
    navigator->push(new QWidget());
    navigator->show();
  }
  void TearDown() override { navigator.reset(); }

  // Opens the scan screen; its result lands in `results`.
  QrScanScreen* scan() {
    scanQrPuzzle(navigator.get(), [this](std::optional<QString> text) { results.push_back(text); });
    QApplication::processEvents();
    return qobject_cast<QrScanScreen*>(navigator->currentPage());
  }
  static QString unavailableMessage(QrScanScreen* screen) {
    auto* message = screen->findChild<QLabel*>("unavailableMessage");
    return message && message->isVisibleTo(screen) ? message->text() : QString();
  }

  InstalledFakeCamera installed;  // outlives the screens, which decode through it
  FakeCameraService& camera = *installed.camera;
  std::unique_ptr<Navigator> navigator;
  std::vector<std::optional<QString>> results;
};

}  // namespace kivara::test
