// What the screen tests share: the application's theme applied before any
// test of the screens' executable runs, and the window sizes and pictures of
// the screen pictures' helper.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include "app/theme/app_theme.h"
#include "tests/app/support/screen_pictures.h"

class AppThemeEnvironment : public testing::Environment {
 public:
  void SetUp() override { AppTheme::apply(*qApp); }
};
inline testing::Environment* const kAppThemeEnvironment = testing::AddGlobalTestEnvironment(new AppThemeEnvironment);
