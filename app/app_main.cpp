// The application's entry, called by the Kivara program with its window:
// installs the platform services the host registered, fixes the version and
// the group-map folder, then mounts the application in the window.
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

#include "app/app_version.h"
#include "app/platform/host_interface.h"
#include "app/platform/init_group_maps_io.h"
#include "app/platform/platform_services.h"
#include "app/platform/qt_platform_services.h"
#include "app/puzzle/engine_binding.h"

namespace {

// KIVARA_SELF_CHECK=1 makes the program report on standard error what a
// start-up test needs to see: the engine functions it binds and the window.
void _selfCheck(QMainWindow* window) {
  int count = 0;
  engine::boundFunctionNames(&count);
  const std::string missing = engine::missingFunctions();
  std::fprintf(stderr, "self-check: engine functions bound %d, missing [%s]\n", count, missing.c_str());
  if (auto* links = PlatformServices::instance().deepLinks.get()) {
    if (auto first = links->initialLink()) std::fprintf(stderr, "self-check: launch link %s\n", qPrintable(*first));
    links->listen([](const QString& link) { std::fprintf(stderr, "self-check: link %s\n", qPrintable(link)); });
  }
  QTimer::singleShot(0, window, [window] {
    std::fprintf(stderr, "self-check: window %dx%d\n", window->width(), window->height());
  });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int kivara_app_main(KivaraHost* host) {
  if (host == nullptr || host->window == nullptr) return 2;
  installQtPlatformServices(*host);
  initAppVersion();
  initGroupMaps();
  if (qEnvironmentVariableIntValue("KIVARA_SELF_CHECK") == 1) _selfCheck(host->window);
  return 0;
}
