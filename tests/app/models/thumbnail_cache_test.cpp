// ctest-labels: tsan
// The thumbnail cache: recency and eviction at its bound, one render shared
// by simultaneous requests, stale pictures after the bytes change, failed
// renders, and the grid images that stand in for a drawing.
#include "app/models/thumbnail_cache.h"

#include <QBuffer>
#include <QDir>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include "app/models/games_folder.h"
#include "app/models/saved_game_store.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/support/temporary_games_folder.h"

using namespace kivara::test;

namespace {

// A tiny picture whose colour tells which render made it.
QImage marked(int mark) {
  // The mark is packed into the colour so a picture can be traced to its render: the low byte goes
  // to red and the next byte to green, with blue fixed at 200. For example, mark 77 gives red 77
  // and green 0.
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(QColor::fromRgb(mark & 0xFF, (mark >> 8) & 0xFF, 200));
  return image;
}
// Reverses marked() from the top-left pixel: red | (green << 8), since << binds tighter than |.
// Only marks up to 65535 survive the round trip.
int markOf(const QImage& image) { return qRed(image.pixel(0, 0)) | qGreen(image.pixel(0, 0)) << 8; }

// Counts renders. Immediate renders complete on the spot; otherwise each
// waits until the test settles its promise.
class CountingRenderer {
 public:
  explicit CountingRenderer(bool immediate) : immediate_(immediate) {}

  // The lambda captures this, so the CountingRenderer must outlive any cache holding the renderer.
  // Each test declares it before the cache, so it is destroyed after the cache.
  ThumbnailCache::Renderer renderer() {
    return [this](const SavedGame&) {
      // The count goes up before the picture is made, so the first render carries mark 1, the
      // second mark 2, and so on.
      const int mark = ++calls;
      if (immediate_) return QtFuture::makeReadyFuture(marked(mark));
      // The shared_ptr keeps the promise alive in pending after the lambda returns. start() marks
      // the future as running until the test calls addResult/finish or setException.
      auto promise = std::make_shared<QPromise<QImage>>();
      promise->start();
      pending.push_back(promise);
      return promise->future();
    };
  }

  int calls = 0;
  std::vector<std::shared_ptr<QPromise<QImage>>> pending;

 private:
  bool immediate_;
};

// Waits for a request, continuations included; none when it failed.
std::optional<QImage> await(QFuture<QImage> future) {
  // qWaitFor spins the event loop, so queued continuations run while waiting. A timeout after 20 s
  // also yields nullopt, and result() rethrows a stored exception, which is caught below.
  if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000)) return std::nullopt;
  try {
    return future.result();
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<SavedGameRef> games(int n) {
  const QByteArray bytes = squareBoard()->snapshotBytes();
  std::vector<SavedGameRef> list;
  // Every game gets the same snapshot bytes, so each of them has the same board state.
  for (int i = 0; i < n; ++i) list.push_back(makeGame({.bytes = bytes}));
  return list;
}

// The same game after play changed its bytes (and so its signature).
SavedGameRef playedAgain(const SavedGame& game) {
  auto board = squareBoard();
  // One player answer is enough to change the snapshot bytes. Keeping the uuid makes this the same
  // game in a new state.
  board->setUserAnswer(2, 4, 0, false);
  return makeGame({.uuid = game.uuid(), .bytes = board->snapshotBytes()});
}

// There are 61 games for a bound of 60, so the last get forces exactly one picture out.
TEST(ThumbnailCache, KeepsTheSixtyMostRecentlyUsedPictures) {
  CountingRenderer counting(true);
  ThumbnailCache cache(counting.renderer());
  const std::vector<SavedGameRef> album = games(61);
  // Each of these 60 gets renders once, giving marks 1 to 60 in order.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(await(cache.get(*album[i])));
  EXPECT_EQ(counting.calls, 60);

  // A get from the cache is a use; imageFor is not.
  ASSERT_TRUE(await(cache.get(*album[0])));
  EXPECT_EQ(counting.calls, 60);
  // album[1] was the second render, so its mark is 2. This read must not refresh its recency,
  // which leaves it the least recently used.
  EXPECT_EQ(markOf(*cache.imageFor(*album[1])), 2);

  QSignalSpy changed(&cache, &ThumbnailCache::changed);
  ASSERT_TRUE(await(cache.get(*album[60])));
  EXPECT_EQ(changed.count(), 1);
  // album[0] was refreshed by the get above, so album[1] is the one dropped.
  EXPECT_FALSE(cache.hasFresh(*album[1]));
  for (int i : {0, 2, 59, 60}) EXPECT_TRUE(cache.hasFresh(*album[i])) << i;

  // dispose() empties the cache, so no game keeps a picture.
  cache.dispose();
  for (const SavedGameRef& game : album) EXPECT_FALSE(cache.imageFor(*game));
}

// The renders are deferred here, so all three requests below arrive while the first render is
// still pending.
TEST(ThumbnailCache, SimultaneousRequestsShareOneRender) {
  CountingRenderer counting(false);
  ThumbnailCache cache(counting.renderer());
  const SavedGameRef game = games(1)[0];
  QFuture<QImage> first = cache.get(*game), second = cache.get(*game);
  cache.warm({game});
  EXPECT_EQ(counting.calls, 1);
  // Nothing is fresh until the shared render settles.
  EXPECT_FALSE(cache.hasFresh(*game));

  QSignalSpy changed(&cache, &ThumbnailCache::changed);
  // Settling the single pending promise with mark 77 must complete both futures.
  counting.pending[0]->addResult(marked(77));
  counting.pending[0]->finish();
  const std::optional<QImage> a = await(first), b = await(second);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(markOf(*a), 77);
  EXPECT_EQ(markOf(*b), 77);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(markOf(*cache.imageFor(*game)), 77);
  ASSERT_TRUE(await(cache.get(*game)));
  EXPECT_EQ(counting.calls, 1);
}

TEST(ThumbnailCache, APictureOfOlderBytesIsStaleAndReplaced) {
  CountingRenderer counting(true);
  ThumbnailCache cache(counting.renderer());
  const SavedGameRef game = games(1)[0];
  ASSERT_TRUE(await(cache.get(*game)));
  const SavedGameRef played = playedAgain(*game);
  EXPECT_FALSE(cache.imageFor(*played));
  EXPECT_FALSE(cache.hasFresh(*played));

  // The game already has a fresh picture, so only played needs a render, which brings the count to
  // 2.
  cache.warm({game, played});
  EXPECT_EQ(counting.calls, 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cache.hasFresh(*played); }, 20000));
  EXPECT_EQ(markOf(*cache.imageFor(*played)), 2);
  // The new picture replaces the old one for the same uuid, so the old state is no longer fresh.
  EXPECT_FALSE(cache.hasFresh(*game));  // one entry per game
}

// The failure is remembered, so a repeated get fails without calling the renderer again and
// without emitting changed.
TEST(ThumbnailCache, AFailedRenderFailsEveryLaterRequestForTheSameState) {
  CountingRenderer counting(false);
  ThumbnailCache cache(counting.renderer());
  const SavedGameRef game = games(1)[0];
  QSignalSpy changed(&cache, &ThumbnailCache::changed);
  QFuture<QImage> first = cache.get(*game);
  counting.pending[0]->setException(std::make_exception_ptr(std::runtime_error("unreadable")));
  counting.pending[0]->finish();
  EXPECT_FALSE(await(first));
  EXPECT_FALSE(await(cache.get(*game)));
  EXPECT_EQ(counting.calls, 1);
  EXPECT_EQ(changed.count(), 0);

  // New bytes are a new state with a render of its own.
  QFuture<QImage> next = cache.get(*playedAgain(*game));
  EXPECT_EQ(counting.calls, 2);
  counting.pending[1]->addResult(marked(5));
  counting.pending[1]->finish();
  EXPECT_TRUE(await(next));
}

// Only album[0] has a picture, so evicting album[1] drops nothing.
TEST(ThumbnailCache, EvictNotifiesOnlyWhenAPictureWasDropped) {
  CountingRenderer counting(true);
  ThumbnailCache cache(counting.renderer());
  const std::vector<SavedGameRef> album = games(2);
  ASSERT_TRUE(await(cache.get(*album[0])));
  QSignalSpy changed(&cache, &ThumbnailCache::changed);
  cache.evict(album[1]->uuid());
  EXPECT_EQ(changed.count(), 0);
  cache.evict(album[0]->uuid());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(cache.hasFresh(*album[0]));
  // After eviction the picture is rendered anew, which is the second call.
  ASSERT_TRUE(await(cache.get(*album[0])));
  EXPECT_EQ(counting.calls, 2);
}

class GridImages : public testing::Test {
 protected:
  // The temporary folder must exist before any grid image is written into it.
  void SetUp() override {
    ASSERT_TRUE(games_.isValid());
    QDir().mkpath(games_.path());
  }
  void writeGridImage(const QString& uuid, qint64 sig, const QByteArray& bytes) {
    // The file name is built from the uuid and the signature, so a picture only matches that exact
    // state of the game.
    QFile file(gamesFolderPath() + "/" + gridImageFileName(uuid, sig));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // Encodes a solid 20×20 PNG. Its size tells it apart from a drawn 512×512 thumbnail.
  static QByteArray png(QColor color) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    return bytes;
  }
  TemporaryGamesFolder games_{"KivaraGames"};
};

TEST_F(GridImages, TheGridImageOfTheCurrentSignatureStandsInForTheDrawing) {
  // This is a default-constructed cache, so a grid image on disk is used before anything is drawn.
  ThumbnailCache cache;
  const SavedGameRef game = games(1)[0];
  writeGridImage(game->uuid(), game->thumbSig(), png(Qt::red));
  const std::optional<QImage> shown = await(cache.get(*game));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->size(), QSize(20, 20));
  EXPECT_EQ(shown->pixel(5, 5), QColor(Qt::red).rgb());
  EXPECT_EQ(loadSidecarImage(game->uuid(), game->thumbSig())->size(), QSize(20, 20));

  // After play the old picture's name no longer matches: the board is drawn.
  const SavedGameRef played = playedAgain(*game);
  EXPECT_FALSE(loadSidecarImage(played->uuid(), played->thumbSig()));
  const std::optional<QImage> drawn = await(cache.get(*played));
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->size(), QSize(512, 512));
  EXPECT_NE(drawn->pixel(5, 5), QColor(Qt::red).rgb());
}

TEST_F(GridImages, UnreadablePicturesAndRefusedBytesFailTheRender) {
  ThumbnailCache cache;
  const SavedGameRef game = games(1)[0];
  writeGridImage(game->uuid(), game->thumbSig(), "not a png");
  // A file that is not a valid PNG makes the loader throw rather than return nothing, and the
  // cache then fails the request.
  EXPECT_THROW(loadSidecarImage(game->uuid(), game->thumbSig()), std::runtime_error);
  EXPECT_FALSE(await(cache.get(*game)));
  // 5184 zero bytes are refused, so the request fails even without a grid image.
  EXPECT_FALSE(await(cache.get(*makeGame({.bytes = QByteArray(5184, 0)}))));
}

TEST_F(GridImages, AUuidFromAPastedFileNeverBecomesAPath) {
  const SavedGameRef pasted = makeGame({.uuid = "../outside"});
  // The matching picture is placed at the root of the temporary folder under the name for
  // "outside". The lookup must not reach it through the uuid's leading "../".
  QFile file(games_.root() + "/" + gridImageFileName("outside", pasted->thumbSig()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(png(Qt::red));
  file.close();
  // The lookup finds no picture, so the cache falls back to drawing the 512×512 board.
  EXPECT_FALSE(loadSidecarImage(pasted->uuid(), pasted->thumbSig()));
  ThumbnailCache cache;
  const std::optional<QImage> drawn = await(cache.get(*pasted));
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->size(), QSize(512, 512));
}

}  // namespace
