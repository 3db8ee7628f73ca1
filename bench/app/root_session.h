// The real root (KivaraApp) for the application benchmarks that drive the
// screens as a player does: an album folder of its own holding the given
// games, a 560 x 800 window with page animations on, the queue workers'
// harvests idle (only what is measured uses the CPU), and the taps and
// waits the benchmarks drive it with.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>
#include <vector>

#include "app/app_routes.h"
#include "app/kivara_app.h"
#include "app/models/games_folder.h"
#include "app/models/saved_game.h"
#include "app/screens/game_screen.h"
#include "app/screens/home_screen.h"
#include "app/widgets/navigator.h"
#include "bench/app/event_loop.h"
#include "tests/app/screens/idle_harvests.h"

namespace kivara::bench {

struct RootSession {
  QTemporaryDir folder;
  kivara::test::IdleHarvests harvests;
  std::unique_ptr<KivaraApp> root;

  // Writes each game's file into the folder, then starts the root on it and
  // waits until its start-up has ended.
  explicit RootSession(const std::vector<SavedGameRef>& games) {
    setGamesFolderForTests(folder.path());
    for (const SavedGameRef& game : games) {
      QFile out(folder.path() + "/" + game->uuid() + ".kvrjson");
      const QByteArray text = game->toFileText({}).text;
      if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) qFatal("could not write the album");
    }
    AppStateSetup setup;
    setup.queues.harvester = harvests.factory();
    root = std::make_unique<KivaraApp>(std::move(setup));
    root->resize(560, 800);
    root->show();
    if (!runUntil([this] { return root->homeScreen() && root->homeScreen()->isStartUpDone(); }))
      qFatal("the start-up did not end");
  }
  ~RootSession() {
    harvests.release();
    root.reset();
    setGamesFolderForTests(QString());
  }

  Navigator& navigator() { return *root->navigator(); }
  bool settled() { return !navigator().isTransitionRunning(); }
  template <typename Page>
  Page* top() {
    return settled() ? qobject_cast<Page*>(navigator().currentPage()) : nullptr;
  }
  // Waits until the top page is `Page` and stands in place.
  template <typename Page>
  Page* waitFor() {
    Page* page = nullptr;
    runUntil([&] { return (page = top<Page>()) != nullptr; });
    return page;
  }
  // Closes the pages above `page`, a game screen as its back arrow does.
  void popTo(QWidget* page) {
    while (navigator().currentPage() != page && navigator().depth() > 1) {
      if (auto* game = qobject_cast<GameScreen*>(navigator().currentPage()))
        game->captureAndLeave();
      else
        navigator().pop();
      runUntil([this] { return settled(); });
    }
    runFor(50);
  }

  // A tap at the middle of `widget`, as the window system hands it over:
  // press and release on the window at the widget's place.
  void tap(QWidget* widget) { tapAt(widget, widget->rect().center()); }
  void tapAt(QWidget* widget, QPoint at) {
    QWindow* window = root->windowHandle();
    const QPoint point = widget->mapTo(root.get(), at);
    QTest::mousePress(window, Qt::LeftButton, {}, point);
    QTest::mouseRelease(window, Qt::LeftButton, {}, point);
  }
};

// The run's one `Session` (a RootSession), made at the first call and gone
// with the application.
template <typename Session>
Session& sharedSession() {
  static std::unique_ptr<Session> session;
  if (!session) {
    session = std::make_unique<Session>();
    qAddPostRoutine([] { session.reset(); });
  }
  return *session;
}

}  // namespace kivara::bench
