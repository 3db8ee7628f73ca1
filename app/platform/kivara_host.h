// What the Kivara program hands the application library at start: its main
// window, the platform services it registered (by name, in registration
// order) and the deep links it receives. The program loads libApp.so and
// calls its one exported entry, kivara_app_main, with this record.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMainWindow;

// The names under which the host registers the platform services, in the
// order it registers them.
inline const QStringList kPlatformServiceNames = {
    "DeepLinkService", "AudioService", "FileSelectionService",
    "CameraScanService", "PackageInfoService", "WebViewService",
};

struct KivaraHost {
  QMainWindow* window = nullptr;
  QStringList registeredServices;
  // The link the program was started with ("kivara://…"), or empty.
  QString launchLink;
  // This run holds the album's lock: no other program writes in the games
  // folder while it runs.
  bool albumLocked = false;
  // The application subscribes here for the links that later starts of the
  // program hand to this running one; the host calls the listener on the UI
  // thread.
  std::function<void(std::function<void(const QString&)>)> listenForLinks;
  // Set by the application: how the program ends. The host calls it last,
  // once its window (with the application's root), the album's lock and the
  // application object are gone, in place of returning from main: work the
  // application left running at the quit may still need the static data
  // that returning would destroy.
  void (*exitProgram)(int status) = nullptr;
};

// The entry of the application library. Returns 0 when the application's
// root is mounted in the window; the host then runs the event loop.
extern "C" int kivara_app_main(KivaraHost* host);
using KivaraAppMain = int (*)(KivaraHost*);
