// The start-up helpers: the build number and title, and the group-map folder.
#include "app/app_version.h"

#include <gtest/gtest.h>

#include "app/platform/init_group_maps_io.h"
#include "app/platform/platform_services.h"

namespace {

// Counts its calls so the test can show that initAppVersion never asks the package service.
class CountingPackageInfo : public PackageInfoService {
 public:
  QString buildNumber() override {
    ++asked;
    return "9999";
  }
  int asked = 0;
};

TEST(AppVersion, BuildNumberComesFromTheVersionConstant) {
  auto info = std::make_unique<CountingPackageInfo>();
  CountingPackageInfo* counting = info.get();
  PlatformServices::instance().packageInfo = std::move(info);
  initAppVersion();
  // The build number comes from a fixed constant, not from the service's 9999.
  EXPECT_EQ(appBuildNumber, "5653");
  EXPECT_EQ(counting->asked, 0);
  EXPECT_EQ(kBetaTitle(), "Kivara (v2.9.10.RC1-15-gb3562dba-dirty: Beta test)");
  // The service sits in a shared singleton, so it is cleared here to keep other tests from seeing
  // it.
  PlatformServices::instance().packageInfo.reset();
}

TEST(InitGroupMaps, PassesTheFolderOnlyWhenSet) {
  QStringList passed;
  auto record = [&passed](const QString& dir) { passed.append(dir); };
  qunsetenv("SUDOKU_GROUP_MAPS_DIR");
  initGroupMaps(record);
  // An empty value counts as unset, so neither call above passes a folder.
  qputenv("SUDOKU_GROUP_MAPS_DIR", "");
  initGroupMaps(record);
  EXPECT_TRUE(passed.isEmpty());
  qputenv("SUDOKU_GROUP_MAPS_DIR", "/tmp/maps");
  initGroupMaps(record);
  EXPECT_EQ(passed, QStringList{"/tmp/maps"});
  initGroupMaps();  // the engine's own setter accepts and ignores it
  // Unset again so later tests start with no folder.
  qunsetenv("SUDOKU_GROUP_MAPS_DIR");
}

}  // namespace
