// ctest-labels: tsan
// The grid images and exemplars.json are read and written on the sidecar
// writer's own thread: the caller goes on while a write waits for the disk,
// hears the outcome on the UI thread, and a picture not yet written is
// drawn from its bytes; Back hands its picture over that way.
#include "app/models/sidecar_files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "app/models/album_session.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/support/temporary_games_folder.h"
#include "tests/app/support/wait_for.h"

using namespace kivara::test;

namespace {

const QString kSideUuid = QStringLiteral("0b6e2d1c-7f4a-4e39-9c1d-2a5b8e6f0c31");
const QString kOtherSideUuid = QStringLiteral("5d0c9e8b-3a71-4f26-8b4e-1c2d3e4f5a60");

// A file writer whose writes wait at a gate until the test opens it (ten
// seconds at most, so a test that waits fails instead of hanging), noting
// the threads they ran on and the files they wrote.
class GatedSideWriter {
 public:
  SidecarFiles::FileWriter writer() {
    return [this](const QString& path, const QByteArray& content) {
      started_.release();
      gate_.tryAcquire(1, 10000);
      std::optional<QString> failure = writeStoredFile(path, content);
      std::lock_guard lock(mutex_);
      threads_.push_back(QThread::currentThread());
      written_.push_back(QFileInfo(path).fileName());
      return failure;
    };
  }
  bool waitUntilStarted() { return started_.tryAcquire(1, 10000); }
  void open(int writes = 1000) { gate_.release(writes); }
  std::vector<QThread*> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  std::vector<QString> written() const {
    std::lock_guard lock(mutex_);
    return written_;
  }

 private:
  QSemaphore gate_, started_;
  mutable std::mutex mutex_;
  std::vector<QThread*> threads_;
  std::vector<QString> written_;
};

QByteArray sideFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putSideFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray pngOf(const QColor& colour) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return bytes;
}

class Sidecar : public testing::Test {
 protected:
  QString pathOf(const QString& name) const { return folder_.path() + "/" + name; }

  TemporaryGamesFolder folder_;
  GatedSideWriter disk_;
  QObject context_;
  std::unique_ptr<SidecarFiles> files_ = [this] {
    auto files = std::make_unique<SidecarFiles>();
    files->setFileWriter(disk_.writer());
    return files;
  }();
};

// Each request returns while its write waits for the disk; the write runs
// on the writer's thread and the outcome is heard on the UI thread after it.
TEST_F(Sidecar, EveryWriteRunsOffTheCallingThreadAndIsHeardOnIt) {
  struct Case {
    const char* what;
    std::function<void(SidecarFiles&, QObject*, SidecarFiles::Done)> request;
    QString file;
    QByteArray content;
  };
  const QByteArray png = pngOf(Qt::red);
  const std::vector<Case> cases{
      {"a grid image",
       [&](SidecarFiles& files, QObject* context, SidecarFiles::Done done) {
         files.saveGridImage(kSideUuid, 77, png, context, std::move(done));
       },
       gridImageFileName(kSideUuid, 77), png},
      {"exemplars.json",
       [](SidecarFiles& files, QObject* context, SidecarFiles::Done done) {
         files.saveExemplars(R"({"0_0_3":"x"})", {}, context, std::move(done));
       },
       "exemplars.json", R"({"0_0_3":"x"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::optional<QString>> heard;
    std::vector<QThread*> heardOn;
    c.request(*files_, &context_, [&](const std::optional<QString>& failure) {
      heard.push_back(failure);
      heardOn.push_back(QThread::currentThread());
    });
    ASSERT_TRUE(disk_.waitUntilStarted());
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(pathOf(c.file))) << "the write waits for the disk";
    EXPECT_TRUE(heard.empty());
    disk_.open(1);
    ASSERT_EVENTUALLY(heard.size() == 1, 10000);
    EXPECT_EQ(heard[0], std::nullopt);
    EXPECT_EQ(heardOn[0], QCoreApplication::instance()->thread());
    EXPECT_EQ(sideFileBytes(pathOf(c.file)), c.content);
    ASSERT_FALSE(disk_.threads().empty());
    EXPECT_NE(disk_.threads().back(), QCoreApplication::instance()->thread());
  }
}

// A new picture replaces the game's older ones and leaves other games'
// alone; until it is written its bytes stand in for the file, which the
// thumbnails draw from.
TEST_F(Sidecar, AGridImageReplacesTheGamesOlderOnesAndIsReadFromItsBytesUntilWritten) {
  putSideFile(pathOf(gridImageFileName(kSideUuid, 1)), pngOf(Qt::blue));
  putSideFile(pathOf(gridImageFileName(kOtherSideUuid, 1)), pngOf(Qt::blue));
  const QByteArray png = pngOf(Qt::red);
  const QString path = pathOf(gridImageFileName(kSideUuid, 2));
  files_->saveGridImage(kSideUuid, 2, png);
  ASSERT_TRUE(disk_.waitUntilStarted());
  EXPECT_EQ(files_->gridImageWaiting(path), png);
  EXPECT_EQ(files_->gridImageWaiting(pathOf(gridImageFileName(kSideUuid, 1))), std::nullopt);
  disk_.open();
  files_->waitUntilIdle();
  EXPECT_EQ(files_->gridImageWaiting(path), std::nullopt);
  EXPECT_EQ(sideFileBytes(path), png);
  EXPECT_FALSE(QFile::exists(pathOf(gridImageFileName(kSideUuid, 1))));
  EXPECT_TRUE(QFile::exists(pathOf(gridImageFileName(kOtherSideUuid, 1))));
}

// The program's writer is the one the thumbnails read: a picture handed to
// it and not yet on disk is drawn from its bytes, not from the puzzle.
TEST_F(Sidecar, TheThumbnailOfAPictureNotYetWrittenIsThePicture) {
  GatedSideWriter disk;
  sidecarFiles().setFileWriter(disk.writer());
  const SavedGameRef game = makeGame({});
  sidecarFiles().saveGridImage(game->uuid(), game->thumbSig(), pngOf(Qt::red));
  ASSERT_TRUE(disk.waitUntilStarted());
  QFuture<QImage> render = renderGame(*game);
  ASSERT_EVENTUALLY(render.isFinished(), 20000);
  disk.open();
  sidecarFiles().waitUntilIdle();
  sidecarFiles().setFileWriter(nullptr);
  ASSERT_FALSE(render.isCanceled());
  EXPECT_EQ(render.result().size(), QSize(8, 8));
  EXPECT_EQ(render.result().pixelColor(0, 0), QColor(Qt::red));
}

// Writes of exemplars.json asked while one waits to begin become one write
// of the newest content; every request hears its outcome.
TEST_F(Sidecar, ExemplarsWrittenInQuickSuccessionAreOneWriteOfTheNewest) {
  files_->saveGridImage(kSideUuid, 1, pngOf(Qt::red));  // holds the thread
  ASSERT_TRUE(disk_.waitUntilStarted());
  int heard = 0;
  for (const char* content : {R"({"a":"1"})", R"({"a":"2"})", R"({"a":"3"})"})
    files_->saveExemplars(content, {}, &context_, [&](const std::optional<QString>& failure) {
      EXPECT_EQ(failure, std::nullopt);
      ++heard;
    });
  disk_.open();
  ASSERT_EVENTUALLY(heard == 3, 10000);
  EXPECT_EQ(disk_.written(), (std::vector<QString>{gridImageFileName(kSideUuid, 1), "exemplars.json"}));
  EXPECT_EQ(sideFileBytes(pathOf("exemplars.json")), R"({"a":"3"})");
}

// Failures reach the caller: no folder can be made, or the stored
// exemplars.json that could not be read cannot be kept aside. A damaged
// file that can be kept is moved aside before the write.
TEST_F(Sidecar, FailuresAreHeardAndADamagedExemplarsFileIsKeptAsideFirst) {
  disk_.open();
  putSideFile(pathOf("exemplars.json"), "{not json");
  std::optional<QString> heard = QStringLiteral("nothing heard");
  files_->saveExemplars(R"({"a":"1"})", "it is not a JSON object", &context_,
                        [&](const std::optional<QString>& failure) { heard = failure; });
  ASSERT_EVENTUALLY(!heard || *heard != "nothing heard", 10000);
  EXPECT_EQ(heard, std::nullopt);
  EXPECT_EQ(sideFileBytes(pathOf("exemplars.json.damaged")), "{not json");
  EXPECT_EQ(sideFileBytes(pathOf("exemplars.json")), R"({"a":"1"})");

  // A folder in the place of exemplars.json stays where it is.
  ASSERT_TRUE(QFile::remove(pathOf("exemplars.json")));
  ASSERT_TRUE(QDir(folder_.path()).mkpath("exemplars.json"));
  struct Case {
    const char* what;
    std::function<void(SidecarFiles::Done)> request;
    const char* failure;
  };
  const QString blocked = folder_.filePath("blocked");
  putSideFile(blocked, "a file");
  const std::vector<Case> cases{
      {"a damaged file that cannot be kept",
       [&](SidecarFiles::Done done) { files_->saveExemplars("{}", "it is not a JSON object", &context_, std::move(done)); },
       "Could not write exemplars.json: the damaged file could not be kept"},
      {"a picture where no folder can be made",
       [&](SidecarFiles::Done done) {
         folder_.pointAt(blocked + "/games");
         files_->saveGridImage(kSideUuid, 1, pngOf(Qt::red), &context_, std::move(done));
         folder_.pointAt(folder_.path());
       },
       "Could not create the games folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<QString> failure;
    bool told = false;
    c.request([&](const std::optional<QString>& outcome) {
      failure = outcome;
      told = true;
    });
    ASSERT_EVENTUALLY(told, 10000);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(c.failure)) << failure->toStdString();
  }
  EXPECT_TRUE(QFileInfo(pathOf("exemplars.json")).isDir()) << "nothing was written over it";
}

// Back hands the board's picture to the writer and goes on: the save-back
// does not wait for the picture's write, which runs off the UI thread.
TEST_F(Sidecar, BackLeavesThePictureToTheWriter) {
  GatedSideWriter disk;
  sidecarFiles().setFileWriter(disk.writer());
  SavedGameStore album;
  ThumbnailCache thumbnails;
  PuzzleEngine engine;
  AlbumSession session(engine, album, thumbnails);
  const SavedGameRef game = makeGame({});
  ASSERT_EQ(album.save(game), std::nullopt);
  ASSERT_EQ(session.open(game), std::nullopt);
  engine.selectCell(10);
  const QByteArray png = pngOf(Qt::red);

  const SavedGameRef saved = session.leave(png);
  ASSERT_NE(saved, nullptr);
  ASSERT_TRUE(disk.waitUntilStarted()) << "the picture is being written";
  const QString path = gamesFolderPath() + "/" + gridImageFileName(saved->uuid(), saved->thumbSig());
  EXPECT_FALSE(QFile::exists(path)) << "Back did not wait for it";
  disk.open();
  sidecarFiles().waitUntilIdle();
  sidecarFiles().setFileWriter(nullptr);
  EXPECT_EQ(sideFileBytes(path), png);
  EXPECT_NE(disk.threads().at(0), QCoreApplication::instance()->thread());
  album.waitForBackgroundWrites();
  engine.dispose();
}

}  // namespace
