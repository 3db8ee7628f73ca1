// The thumbnail view: placeholder until the cache delivers, one request per
// game state, pictures that arrive for a game the view no longer shows, and
// the picture fitted into the view's area.
#include "app/widgets/cached_thumbnail.h"

#include <QLabel>
#include <QPromise>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/support/wait_for.h"

using namespace kivara::test;

namespace {

constexpr QRgb kPlaceholder = 0xFFF5F0E8;

QImage filled(QColor color, QSize size = {64, 64}) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// Renders that wait until the test settles them, in request order.
class HeldRenders {
 public:
  ThumbnailCache::Renderer renderer() {
    return [this](const SavedGame&) {
      auto promise = std::make_shared<QPromise<QImage>>();
      promise->start();
      pending.push_back(promise);
      return promise->future();
    };
  }
  void settle(int index, const QImage& image) {
    pending.at(index)->addResult(image);
    pending.at(index)->finish();
  }
  std::vector<std::shared_ptr<QPromise<QImage>>> pending;
};

QRgb centre(QWidget& view) {
  const QImage shot = view.grab().toImage();
  return shot.pixel(shot.width() / 2, shot.height() / 2);
}

SavedGameRef played(const SavedGame& game) {
  auto board = squareBoard();
  board->setUserAnswer(2, 4, 0, false);
  return makeGame({.uuid = game.uuid(), .bytes = board->snapshotBytes()});
}

TEST(CachedThumbnail, ShowsThePlaceholderUntilThePictureArrives) {
  HeldRenders renders;
  ThumbnailCache cache(renders.renderer());
  const SavedGameRef game = makeGame({});
  CachedThumbnail view(cache, game);
  view.resize(100, 100);
  EXPECT_EQ(centre(view), kPlaceholder);

  CachedThumbnail second(cache, game);  // the same render serves both views
  ASSERT_EQ(renders.pending.size(), 1u);
  renders.settle(0, filled(Qt::red));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.showsImage() && second.showsImage(); }, 5000));
  EXPECT_EQ(centre(view), QColor(Qt::red).rgb());

  CachedThumbnail late(cache, game);  // a cached picture shows at once
  EXPECT_TRUE(late.showsImage());
  EXPECT_EQ(renders.pending.size(), 1u);
}

TEST(CachedThumbnail, ANewGameStateIsResolvedAgainTheSameStateIsNot) {
  HeldRenders renders;
  ThumbnailCache cache(renders.renderer());
  const SavedGameRef game = makeGame({});
  CachedThumbnail view(cache, game);
  renders.settle(0, filled(Qt::red));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.showsImage(); }, 5000));

  view.setGame(makeGame({.uuid = game->uuid(), .difficulty = SudokuDifficulty::hell}));  // same bytes
  EXPECT_EQ(renders.pending.size(), 1u);
  EXPECT_TRUE(view.showsImage());

  view.setGame(played(*game));
  EXPECT_EQ(renders.pending.size(), 2u);
  EXPECT_FALSE(view.showsImage());
  renders.settle(1, filled(Qt::blue));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.showsImage(); }, 5000));
  view.resize(80, 80);
  EXPECT_EQ(centre(view), QColor(Qt::blue).rgb());
}

// A game saved back in the same state comes with a new picture under the
// same signature: the cache drops the old one, and the view shows the new
// one once it comes, the old one until then.
TEST(CachedThumbnail, APictureDroppedAsOutOfDateIsAskedForAgain) {
  HeldRenders renders;
  ThumbnailCache cache(renders.renderer());
  const SavedGameRef game = makeGame({});
  CachedThumbnail view(cache, game);
  view.resize(80, 80);
  renders.settle(0, filled(Qt::red));
  ASSERT_EVENTUALLY(view.showsImage(), 5000);

  const SavedGameRef savedBack = makeGame({.uuid = game->uuid()});  // same bytes, same signature
  ASSERT_EQ(savedBack->thumbSig(), game->thumbSig());
  cache.evict(game->uuid());
  view.setGame(savedBack);
  ASSERT_EVENTUALLY(renders.pending.size() == 2u, 5000) << "the view asks again";
  EXPECT_EQ(centre(view), QColor(Qt::red).rgb()) << "the old picture stays until the new one comes";
  renders.settle(1, filled(Qt::blue));
  ASSERT_EVENTUALLY(centre(view) == QColor(Qt::blue).rgb(), 5000);

  cache.evict(makeGame({})->uuid());  // another game's picture: nothing to ask for here
  QCoreApplication::processEvents();
  EXPECT_EQ(renders.pending.size(), 2u);
}

TEST(CachedThumbnail, APictureForAGameTheViewNoLongerShowsIsDropped) {
  HeldRenders renders;
  ThumbnailCache cache(renders.renderer());
  const SavedGameRef first = makeGame({}), second = makeGame({});
  CachedThumbnail view(cache, first);
  view.setGame(second);
  renders.settle(0, filled(Qt::red));  // the first game's picture
  ASSERT_TRUE(QTest::qWaitFor([&] { return cache.hasFresh(*first); }, 5000));
  QCoreApplication::processEvents();
  EXPECT_FALSE(view.showsImage());
  renders.settle(1, filled(Qt::blue));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.showsImage(); }, 5000));
  view.resize(40, 40);
  EXPECT_EQ(centre(view), QColor(Qt::blue).rgb());

  // A view removed before its picture arrives never sees it.
  const SavedGameRef third = makeGame({});
  auto removed = std::make_unique<CachedThumbnail>(cache, third);
  removed.reset();
  renders.settle(2, filled(Qt::green));
  EXPECT_TRUE(QTest::qWaitFor([&] { return cache.hasFresh(*third); }, 5000));
}

TEST(CachedThumbnail, ThePictureIsFittedKeepingItsProportions) {
  HeldRenders renders;
  ThumbnailCache cache(renders.renderer());
  CachedThumbnail view(cache, makeGame({}));
  view.resize(200, 100);
  view.setCornerRadius(8);
  renders.settle(0, filled(Qt::red, {512, 512}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.showsImage(); }, 5000));
  const QImage shot = view.grab().toImage();
  const QRgb red = QColor(Qt::red).rgb();
  EXPECT_EQ(shot.pixel(100, 50), red);
  EXPECT_EQ(shot.pixel(52, 50), red);
  EXPECT_EQ(shot.pixel(147, 50), red);
  EXPECT_NE(shot.pixel(40, 50), red);   // beside the square picture
  EXPECT_NE(shot.pixel(160, 50), red);
  EXPECT_NE(shot.pixel(51, 1), red);    // the rounded corner
}

}  // namespace
