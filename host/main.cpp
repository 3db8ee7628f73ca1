// The Kivara program: opens the main window, registers the platform
// services, loads the application library from its own folder and runs its
// entry, then the event loop. A start while Kivara already runs on the same
// album hands its link to the running program and ends.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <dlfcn.h>

#include "app/platform/kivara_host.h"
#include "host/main_window.h"
#include "host/single_instance.h"

namespace {

constexpr int kHandOverAttempts = 10;
constexpr int kHandOverPauseMs = 200;

// The first argument that is a link of the program's own scheme.
QString _launchLink(const QStringList& arguments) {
  for (int i = 1; i < arguments.size(); ++i)
    if (arguments[i].startsWith("kivara:", Qt::CaseInsensitive)) return arguments[i];
  return QString();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Kivara");
  QApplication::setQuitOnLastWindowClosed(true);  // closing the window quits

  const QString link = _launchLink(QApplication::arguments());
  const QString album = gamesFolderOfThisUser();
  SingleInstance instance(album);
  if (instance.handOver(link)) return 0;
  QString holder;
  if (!instance.lock(&holder)) {
    // The program holding the album may still be starting: its socket
    // answers soon.
    for (int attempt = 0; attempt < kHandOverAttempts; ++attempt) {
      QThread::msleep(kHandOverPauseMs);
      if (instance.handOver(link)) return 0;
    }
    std::fprintf(stderr, "Kivara: the album %s is open in another Kivara (%s); this start ends\n",
                 QFile::encodeName(album).constData(), qPrintable(holder));
    return 1;
  }
  instance.listen();

  MainWindow window;
  QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
    window.showNormal();
    window.raise();
    window.activateWindow();
  });

  KivaraHost host;
  host.window = &window;
  host.launchLink = link;
  for (const QString& service : kPlatformServiceNames) host.registeredServices.append(service);
  host.listenForLinks = [&instance](std::function<void(const QString&)> listener) {
    instance.setListener(std::move(listener));
  };

  const QString libraryPath = QDir(QApplication::applicationDirPath()).filePath("libApp.so");
  void* library = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "Kivara: cannot load the application library %s: %s\n",
                 QFile::encodeName(libraryPath).constData(), dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<KivaraAppMain>(dlsym(library, "kivara_app_main"));
  if (entry == nullptr) {
    std::fprintf(stderr, "Kivara: the application library %s has no entry kivara_app_main\n",
                 QFile::encodeName(libraryPath).constData());
    return 1;
  }
  if (const int status = entry(&host); status != 0) {
    std::fprintf(stderr, "Kivara: the application did not start (status %d)\n", status);
    return 1;
  }
  window.show();
  return QApplication::exec();
}
