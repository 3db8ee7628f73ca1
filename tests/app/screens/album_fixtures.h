// What the album screens' tests share: a temporary games folder with the real
// stores in it, a navigator window at a chosen size, the app's routes between
// the album screens (with a stand-in for the game screen that plays on the
// shared engine and closes with a board picture), and album games built from
// the fixture boards.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/app_routes.h"
#include "app/app_state.h"
#include "app/models/app_settings.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/game_list_screen.h"
#include "app/screens/new_game_dialog.h"
#include "app/screens/slideshow_screen.h"
#include "app/widgets/cached_thumbnail.h"
#include "app/widgets/navigator.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/screen_fixtures.h"

namespace kivara::test {

inline QByteArray pngOf(QColor colour, int side = 64) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// The game screen's part in the save-back: its board carries the tag the
// slideshow gave, and it closes with a picture (or none) when the test says.
class FakeGameScreen : public QWidget {
 public:
  explicit FakeGameScreen(const QString& heroTag) : heroTag_(heroTag) {
    auto* board = new QWidget(this);
    board->setGeometry(40, 100, 300, 300);
    Navigator::setHeroTag(board, heroTag);
  }
  const QString& heroTag() const { return heroTag_; }
  void closeWith(std::optional<QByteArray> picture) {
    Navigator::of(this)->close(this, picture ? QVariant::fromValue(*picture) : QVariant());
  }

 private:
  QString heroTag_;
};

// The app's routes with a FakeGameScreen wherever they open the game screen;
// `opened` hears of each.
class StandInGameRoutes : public AppRoutes {
 public:
  StandInGameRoutes(AppState& state, Navigator& navigator, std::function<void(FakeGameScreen*)> opened)
      : AppRoutes(state, navigator), navigator_(navigator), opened_(std::move(opened)) {}
  QWidget* openGame(const QString& heroTag, RouteResult onClosed) override {
    auto* game = new FakeGameScreen(heroTag);
    opened_(game);
    navigator_.push(game, std::move(onClosed));
    return game;
  }

 private:
  Navigator& navigator_;
  std::function<void(FakeGameScreen*)> opened_;
};

// The game with another won flag and distance.
inline SavedGameRef withProgress(const SavedGame& g, bool won, int distance) {
  SavedGameFields changed = g.fields();
  changed.userHasWon = won;
  changed.distance = distance;
  return std::make_shared<const SavedGame>(std::move(changed));
}

// Queue entries with real byte images of the square fixture board.
inline PuzzleQueueEntry boardEntry(SudokuDifficulty level = SudokuDifficulty::quickie) {
  return PuzzleQueueEntry{squareBoard()->snapshotBytes(), {0, 1, 0, 1, 0, 1, 0, 1, 0}, SudokuMapType::square,
                          SudokuAdjType::normal, level};
}

// The queue store of the album tests: the test's harvests and clock, and no
// stock image, so the queues hold only the files the test wrote.
inline AppStateSetup albumSetup(FakeHarvests& harvests, const std::shared_ptr<ManualClock>& clock,
                                const QString& folder) {
  AppStateSetup setup;
  setup.queues.harvester = harvests.factory();
  setup.queues.clock = clock;
  setup.queues.assetPath = folder + "/no-stock.z";
  return setup;
}

// The five shared objects on a temporary games folder, and a window with a
// navigator whose home page is a plain page. The world opens the album
// screens through the app's routes, except that the game screen is a
// FakeGameScreen.
class AlbumWorld {
 public:
  explicit AlbumWorld(QSize size = kPortraitSize) {
    window.resize(size);
    navigator = new Navigator(&window);
    navigator->setAnimated(false);
    navigator->resize(size);
    home = new QWidget();
    navigator->push(home);
    routes = std::make_unique<StandInGameRoutes>(state, *navigator, [this](FakeGameScreen* game) {
      gameScreen = game;
      ++gameScreensOpened;
    });
    window.show();
  }
  ~AlbumWorld() {
    harvests.releaseAll();
    delete navigator;
    routes.reset();
    state.dispose();
  }

  // The game list of one slot over the top page.
  GameListScreen* openGameList(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty,
                               std::optional<QString> revealUuid = std::nullopt) {
    return routes->openGameList(mapType, adjType, difficulty, std::move(revealUuid));
  }
  // The slideshow of one slot over the top page.
  SlideshowScreen* openSlideshow(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty,
                                 int initialIndex) {
    return routes->openSlideshow(mapType, adjType, difficulty, initialIndex);
  }
  // The top page as a `Page`, or null when it is another.
  template <typename Page>
  Page* top() const {
    return dynamic_cast<Page*>(navigator->currentPage());
  }

  // Puts the entries in the combination's queue file and loads the queues.
  void fillQueue(const QueueCombination& c, const std::vector<PuzzleQueueEntry>& entries) {
    folder.writeQueueFile(queueKey(c), entries);
    ASSERT_TRUE(waitFor(queues->load()));
  }

  SavedGameRef addGame(GameSpec spec = {}) {
    SavedGameRef game = makeGame(std::move(spec));
    EXPECT_EQ(album.save(game), std::nullopt);
    // Its file is written on the album's writer thread; once it is, the
    // album keeps its history in the file.
    album.waitForBackgroundWrites();
    QCoreApplication::processEvents();
    return game;
  }
  void addGames(int count, SudokuDifficulty level = SudokuDifficulty::moderate) {
    const QByteArray bytes = squareBoard()->snapshotBytes();
    for (int i = 0; i < count; ++i) addGame({.difficulty = level, .bytes = bytes});
  }
  // Many games at once: their files written plainly, then the album loaded.
  void loadGames(int count, SudokuDifficulty level = SudokuDifficulty::moderate) {
    const QByteArray bytes = squareBoard()->snapshotBytes();
    for (int i = 0; i < count; ++i) {
      const SavedGameRef game = makeGame({.created = QDateTime::currentDateTime().addSecs(-i), .difficulty = level,
                                          .bytes = bytes});
      QFile file(folder.path() + "/" + game->uuid() + ".kvrjson");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::fromStdString(game->toJson().dump()));
    }
    ASSERT_TRUE(waitFor(album.load()));
  }
  // The slot's games as the album holds them.
  std::vector<SavedGameRef> slot(SudokuDifficulty level, SudokuMapType map = SudokuMapType::square,
                                 SudokuAdjType adj = SudokuAdjType::normal) const {
    std::vector<SavedGameRef> games;
    for (const SavedGameRef& g : album.games())
      if (g->difficulty() == level && g->mapType() == map && g->adjType() == adj) games.push_back(g);
    return games;
  }
  // The game file of `uuid` as the store reads it back, once the writes
  // queued (a save-back's) have ended.
  SavedGame fileOf(const QString& uuid) const {
    album.waitForBackgroundWrites();
    QFile file(folder.path() + "/" + uuid + ".kvrjson");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << uuid.toStdString();
    return SavedGame::fromJson(nlohmann::ordered_json::parse(file.readAll().toStdString()));
  }
  bool hasFile(const QString& name) const { return QFile::exists(folder.path() + "/" + name); }

  GamesFolder folder;
  FakeHarvests harvests;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  AppState state{albumSetup(harvests, clock, folder.path())};
  SavedGameStore& album = state.savedGames();
  ThumbnailCache& thumbnails = state.thumbnails();
  PuzzleEngine& engine = state.puzzleEngine();
  AppSettings* settings = &state.settings();
  PuzzleQueueStore* queues = &state.queues();
  QWidget window;
  Navigator* navigator;
  QWidget* home;
  std::unique_ptr<StandInGameRoutes> routes;
  QPointer<FakeGameScreen> gameScreen;
  int gameScreensOpened = 0;
};

}  // namespace kivara::test
