// The QR reading of the camera scanner, on one picture: zbar's scanner with
// only QR codes enabled. The camera service decodes each frame with it, and
// anything else that must read a code exactly as the scanner does (a test
// reading a drawn code) calls it too.
#pragma once

#include <QImage>
#include <QStringList>

// The texts of the QR codes zbar finds in `frame`, in the order it lists
// them. Transparent parts of the picture count as white, as on a screen.
// Thread-safe: each call has its own scanner.
QStringList decodeQrFrame(const QImage& frame);
