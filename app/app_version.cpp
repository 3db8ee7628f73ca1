/*
 * Fixes the build number and the beta title once at start. initAppVersion takes whatever follows
 * the '+' in the version constant as the build number. It asks the platform's package information
 * only when that part is absent or empty, then rebuilds the cached title.
 */
#include "app/app_version.h"

#include "app/platform/platform_services.h"

QString appBuildNumber;
const char* const kAppVersionConstant = "2.9.10+5653";

namespace {

const char* const _displayVersion = "v2.9.10.RC1-15-gb3562dba-dirty";

// Built on first read, so kBetaTitle gives a title even before initAppVersion runs.
QString& _betaTitle() {
  static QString title = QString("Kivara (") + _displayVersion + ": Beta test)";
  return title;
}

}  // namespace

QString displayVersion() { return _displayVersion; }

QString kBetaTitle() { return _betaTitle(); }

void initAppVersion() {
  const QString version = kAppVersionConstant;
  const int plus = version.indexOf('+');
  if (plus >= 0) appBuildNumber = version.mid(plus + 1);
  if (appBuildNumber.isEmpty()) {
    try {
      if (auto* info = PlatformServices::instance().packageInfo.get()) appBuildNumber = info->buildNumber();
    } catch (...) {
      // Package information is optional; the build number stays empty.
    }
  }
  _betaTitle() = QString("Kivara (") + _displayVersion + ": Beta test)";
}
