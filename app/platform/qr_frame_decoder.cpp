/*
 * Reduces the picture to tightly packed 8-bit grey, then runs a fresh zbar scanner over it and
 * collects each symbol's text.
 */
#include "app/platform/qr_frame_decoder.h"

#include <QPainter>

#include <zbar.h>

QStringList decodeQrFrame(const QImage& frame) {
  if (frame.isNull()) return {};
  QImage opaque = frame;
  if (frame.hasAlphaChannel()) {
    // Painting over white gives transparent areas a light background whatever their colour
    // channels hold.
    opaque = QImage(frame.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, frame);
  }
  const QImage grey = opaque.convertToFormat(QImage::Format_Grayscale8);
  if (grey.isNull()) return {};
  // zbar wants tightly packed rows.
  QByteArray packed;
  packed.reserve(static_cast<qsizetype>(grey.width()) * grey.height());
  for (int y = 0; y < grey.height(); ++y)
    packed.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
  zbar::ImageScanner scanner;
  // Every symbology is disabled first, so QR is the only one enabled.
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::Image image(grey.width(), grey.height(), "Y800", packed.constData(), packed.size());
  QStringList texts;
  if (scanner.scan(image) > 0)
    for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol)
      texts.append(QString::fromStdString(symbol->get_data()));
  // Unhooks packed from the zbar image before both are destroyed.
  image.set_data(nullptr, 0);
  return texts;
}
