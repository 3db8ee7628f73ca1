// The Kivara program: opens the main window, registers the platform
// services, loads the application library from its own folder and runs its
// entry, then the event loop. A start while Kivara already runs on the same
// album hands its link to the running program and ends; when the running
// program cannot be reached, a window says so. Once everything of the run
// is gone, the program ends as the application asks (a queue harvest it
// left running at the quit may still be inside the engine).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <dlfcn.h>

#include "app/platform/kivara_host.h"
#include "host/main_window.h"
#include "host/single_instance.h"

namespace {

// How long a start keeps trying to reach the program that holds the album:
// that program opens its socket right after it takes the lock.
constexpr int kHandOverWaitMs = 600;
constexpr int kHandOverPauseMs = 50;

// The first argument that is a link of the program's own scheme.
QString _launchLink(const QStringList& arguments) {
  for (int i = 1; i < arguments.size(); ++i)
    if (arguments[i].startsWith("kivara:", Qt::CaseInsensitive)) return arguments[i];
  return QString();
}

// Tells the player why this start ends, in a window (a program started
// from a link has no terminal to read), and on standard error.
int _refuse(const QString& album, const QString& holder) {
  std::fprintf(stderr, "Kivara: the album %s is open in another Kivara (%s); this start ends\n",
               QFile::encodeName(album).constData(), qPrintable(holder));
  const QString why = QString("Kivara is already open on this album (%1) and did not answer.\n\n"
                              "Close that Kivara, then start Kivara again.")
                          .arg(holder);
  QMessageBox box(QMessageBox::Warning, "Kivara", why, QMessageBox::Ok);
  if (qEnvironmentVariableIntValue("KIVARA_SELF_CHECK") == 1)
    QTimer::singleShot(0, &box, [why] {
      std::fprintf(stderr, "self-check: refusal window: %s\n", qPrintable(QString(why).replace('\n', ' ')));
    });
  box.exec();
  return 1;
}

// The program's run; on return every object of it is gone. `exitProgram`
// is how the application asked the program to end, when it started.
int _run(int argc, char* argv[], void (*&exitProgram)(int)) {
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
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kHandOverWaitMs) {
      QThread::msleep(kHandOverPauseMs);
      if (instance.handOver(link)) return 0;
    }
    return _refuse(album, holder);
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
  host.albumLocked = instance.holdsLock();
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
  const int status = QApplication::exec();
  exitProgram = host.exitProgram;
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  void (*exitProgram)(int) = nullptr;
  const int status = _run(argc, argv, exitProgram);
  if (exitProgram != nullptr) exitProgram(status);
  return status;
}
