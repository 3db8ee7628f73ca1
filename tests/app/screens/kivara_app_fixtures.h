// Fixtures of the root, home and difficulty screen tests: queue workers
// whose harvests never deliver (so the queues hold exactly what a test puts
// there), a deep-link service the test drives, and the real root on real
// stores in a temporary games folder.
#pragma once

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/kivara_app.h"
#include "app/platform/platform_services.h"
#include "app/screens/difficulty_screen.h"
#include "app/screens/home_screen.h"
#include "app/widgets/navigator.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/screens/idle_harvests.h"
#include "tests/app/screens/screen_fixtures.h"

namespace kivara::test {

// The deep-link service of a test: the launching link it is given, and
// later links sent by the test to every listener.
class FakeDeepLinks : public DeepLinkService {
 public:
  explicit FakeDeepLinks(std::optional<QString> launching) : launching_(std::move(launching)) {}
  std::optional<QString> initialLink() override { return launching_; }
  void listen(std::function<void(const QString&)> listener) override { listeners_.push_back(std::move(listener)); }
  void send(const QString& link) {
    for (const auto& listener : listeners_) listener(link);
  }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

 private:
  std::optional<QString> launching_;
  std::vector<std::function<void(const QString&)>> listeners_;
};

// Installs a FakeDeepLinks for the test's length.
class DeepLinksInstalled {
 public:
  explicit DeepLinksInstalled(std::optional<QString> launching = std::nullopt) {
    auto links = std::make_unique<FakeDeepLinks>(std::move(launching));
    links_ = links.get();
    PlatformServices::instance().deepLinks = std::move(links);
  }
  ~DeepLinksInstalled() { PlatformServices::instance().deepLinks.reset(); }
  FakeDeepLinks& operator*() const { return *links_; }
  FakeDeepLinks* operator->() const { return links_; }

 private:
  FakeDeepLinks* links_;
};

// The queue store of a test: idle workers and, unless `stock` is set, no
// stock image, so the queues hold only the files the test wrote.
inline AppStateSetup testSetup(IdleHarvests& harvests, bool stock) {
  AppStateSetup setup;
  setup.queues.harvester = harvests.factory();
  if (!stock) setup.queues.assetPath = QString();
  return setup;
}

// The landscape window the home and difficulty screens are looked at in.
inline const QSize kWideSize(1100, 700);

// Loads the queue files and the stock image. The load ends on the UI
// thread, so the event loop runs while it is waited for.
inline void loadQueues(PuzzleQueueStore& queues) {
  const QFuture<void> load = queues.load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return load.isFinished(); }, 10000));
}

// The real root in a window of `size`, without page animations.
class RunningRoot {
 public:
  explicit RunningRoot(bool stock = true, QSize size = kPortraitSize)
      : root_(std::make_unique<KivaraApp>(testSetup(harvests_, stock))) {
    root_->navigator()->setAnimated(false);
    root_->resize(size);
  }
  ~RunningRoot() {
    harvests_.release();
    root_.reset();
  }
  KivaraApp& root() const { return *root_; }
  AppState& state() const { return root_->state(); }
  Navigator& navigator() const { return *root_->navigator(); }
  HomeScreen& home() const { return *root_->homeScreen(); }

  // Shows the window and waits for the start-up to end.
  void showAndStart() {
    root_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return home().isStartUpDone(); }, 20000));
  }
  // Destroys the root now (harvests released first).
  void close() {
    harvests_.release();
    root_.reset();
  }

 private:
  IdleHarvests harvests_;
  std::unique_ptr<KivaraApp> root_;
};

// The colour at a point of a widget's picture, given in the widget's own
// coordinates.
inline QRgb pixelAt(const QImage& picture, const QWidget* of, const QWidget* within, QPoint point) {
  const QPoint at = of->mapTo(within, point) * picture.devicePixelRatio();
  return picture.pixel(at);
}

}  // namespace kivara::test
