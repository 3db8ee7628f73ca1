// The two window sizes screens are looked at in, and pictures of screens for
// a person to look at, written as PNG files into the folder named by
// KIVARA_PICTURES_DIR when it is set (nowhere otherwise).
#pragma once

#include <QDir>
#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

inline const QSize kPortraitSize(560, 800);
inline const QSize kLandscapeSize(1000, 620);

inline void saveScreenPng(const QImage& image, const QString& name) {
  const QString folder = qEnvironmentVariable("KIVARA_PICTURES_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  EXPECT_TRUE(image.save(folder + "/" + name + ".png")) << name.toStdString();
}
