// The application's entry, called by the Kivara program with its window:
// sweeps the temporary files that writes cut short in an earlier run left in
// the games folder, installs the platform services the host registered,
// fixes the version and the group-map folder, then mounts the application's
// root in the window.
#include <QFuture>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <unistd.h>

#include "app/app_state.h"
#include "app/app_version.h"
#include "app/background_pool.h"
#include "app/kivara_app.h"
#include "app/models/games_folder.h"
#include "app/models/puzzle_queue_store.h"
#include "app/models/queue_worker.h"
#include "app/models/saved_game_store.h"
#include "app/models/stale_temporaries.h"
#include "app/platform/init_group_maps_io.h"
#include "app/platform/kivara_host.h"
#include "app/platform/qt_platform_services.h"
#include "app/puzzle/engine_binding.h"
#include "app/screens/difficulty_screen.h"
#include "app/screens/home_screen.h"
#include "app/widgets/navigator.h"

namespace {

// Milliseconds since this process started, from the kernel's record of its
// start (in clock ticks since boot); -1 when it cannot be read.
long long _msSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  // The fields after the command name, which is in parentheses; the start
  // time is the 22nd field of the line, the 20th after the name.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 0; i < 20 && fields >> field; ++i) {}
  timespec now{};
  if (fields.fail() || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const long long ticksPerSecond = sysconf(_SC_CLK_TCK);
  const long long startMs = std::strtoll(field.c_str(), nullptr, 10) * 1000 / ticksPerSecond;
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000 - startMs;
}

// "[Square: 0 games] [Square X: 0 games] ..."
QString _homeRows(const HomeScreen& home) {
  QStringList rows;
  for (const AlbumRow* row : home.rows()) rows.append("[" + row->title() + ": " + row->subtitle() + "]");
  return rows.join(' ');
}

QString _topPageName(const KivaraApp& root) {
  const QWidget* page = root.navigator() ? root.navigator()->currentPage() : nullptr;
  return page ? page->objectName() : QString("none");
}

// KIVARA_SELF_CHECK=1 makes the program report on standard error what a
// start-up test needs to see: the engine functions it binds, the window, the
// home screen's first frame and rows, every change of the rows after it
// (with the time since the process started, which shows how soon the counts
// arrive), the end of the start-up, the temporary files of cut-short
// writes removed, and where each incoming link led.
void _selfCheck(QMainWindow* window, KivaraApp* root, long long entryMs, QFuture<int> sweep) {
  std::fprintf(stderr, "self-check: application entry after %lld ms\n", entryMs);
  finishedOnUiThread(sweep).then(
      window, [](int removed) { std::fprintf(stderr, "self-check: leftover temporary files removed %d\n", removed); });
  int count = 0;
  engine::boundFunctionNames(&count);
  const std::string missing = engine::missingFunctions();
  std::fprintf(stderr, "self-check: engine functions bound %d, missing [%s]\n", count, missing.c_str());
  QObject::connect(root, &KivaraApp::linkHandled, root, [root](const QString& link, bool launching) {
    std::fprintf(stderr, "self-check: %s %s\n", launching ? "launch link" : "link", qPrintable(link));
    std::fprintf(stderr, "self-check: page after link: %s\n", qPrintable(_topPageName(*root)));
  });
  HomeScreen* home = root->homeScreen();
  QObject::connect(home, &HomeScreen::firstFrameDrawn, home, [home] {
    std::fprintf(stderr, "self-check: home first frame after %lld ms\n", _msSinceProcessStart());
    std::fprintf(stderr, "self-check: home rows %s\n", qPrintable(_homeRows(*home)));
  });
  // Connected after the home screen's own rebuild, so the rows read here are
  // those just rebuilt.
  auto lastRows = std::make_shared<QString>();
  const auto rowsChanged = [home, lastRows] {
    if (!home->hasDrawnFirstFrame()) return;
    const QString rows = _homeRows(*home);
    if (rows == *lastRows) return;
    *lastRows = rows;
    std::fprintf(stderr, "self-check: home rows changed after %lld ms %s\n", _msSinceProcessStart(), qPrintable(rows));
  };
  QObject::connect(home, &HomeScreen::firstFrameDrawn, home, [home, lastRows] { *lastRows = _homeRows(*home); });
  QObject::connect(&root->state().savedGames(), &SavedGameStore::changed, home, rowsChanged);
  QObject::connect(&root->state().queues(), &PuzzleQueueStore::changed, home, rowsChanged);
  QObject::connect(home, &HomeScreen::startUpDone, home, [home] {
    std::fprintf(stderr, "self-check: start-up done, home rows %s\n", qPrintable(_homeRows(*home)));
  });
  QTimer::singleShot(0, window, [window] {
    std::fprintf(stderr, "self-check: window %dx%d\n", window->width(), window->height());
  });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int kivara_app_main(KivaraHost* host) {
  if (host == nullptr || host->window == nullptr) return 2;
  const bool selfCheck = qEnvironmentVariableIntValue("KIVARA_SELF_CHECK") == 1;
  const long long entryMs = selfCheck ? _msSinceProcessStart() : -1;
  try {
    // Before anything of this run writes there; only under the album's lock
    // is every temporary file found there a leftover.
    QFuture<int> sweep =
        host->albumLocked ? sweepGamesFolderTemporaries(gamesFolderPath()) : QtFuture::makeReadyFuture(0);
    installQtPlatformServices(*host);
    host->exitProgram = &exitProgram;
    initAppVersion();
    initGroupMaps();
    host->window->setWindowTitle("Kivara");
    auto* root = new KivaraApp();
    host->window->setCentralWidget(root);
    if (selfCheck) _selfCheck(host->window, root, entryMs, std::move(sweep));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Kivara: the application could not start: %s\n", e.what());
    return 3;
  }
  return 0;
}
