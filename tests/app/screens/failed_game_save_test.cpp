// A new game whose file cannot be written, in each flow that saves one: the
// import screen, the grid editor and "New game" on the game list. The flow
// tells the failure instead of its success and stays where it was, and the
// game neither stays in the album nor reaches the disk by a later retry.
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <ostream>

#include "app/import/share_payload.h"
#include "app/screens/game_list_screen.h"
#include "app/screens/grid_editor_screen.h"
#include "app/screens/import_screen.h"
#include "app/screens/new_game_dialog.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/screens/album_fixtures.h"

using namespace kivara::test;

namespace {

// What a started flow shows: its page, whether it has ended, and its
// message (the snack bar's or the page's own error row).
struct StartedSave {
  QPointer<QWidget> page;
  std::function<bool()> ended;
  std::function<QString()> message;
};

struct FailedSaveCase {
  const char* name;
  std::function<StartedSave(AlbumWorld&)> start;
  QString failureText;  // what the flow says before the writer's reason
};

void PrintTo(const FailedSaveCase& c, std::ostream* out) { *out << c.name; }

QString failedSaveSnack(AlbumWorld& world) {
  return world.navigator->snackBar()->isShowing() ? world.navigator->snackBar()->message() : QString();
}

const FailedSaveCase kFailedSaveCases[] = {
    {"the import screen",
     [](AlbumWorld& world) {
       QPointer<ImportScreen> screen = world.routes->openImport(cluesToString(toVector(kSquarePuzzle)));
       EXPECT_TRUE(eventually([&] { return screen->findChild<QPushButton*>("addToAlbum")->isEnabled(); }, 20000,
                              "the puzzle was read"));
       QTest::mouseClick(screen->findChild<QPushButton*>("addToAlbum"), Qt::LeftButton);
       return StartedSave{screen.data(), [screen] { return screen && !screen->isAdding(); },
                          [&world] { return failedSaveSnack(world); }};
     },
     "Could not save the puzzle: "},
    {"the grid editor",
     [](AlbumWorld& world) {
       QPointer<EditableGridScreen> screen = new EditableGridScreen(
           world.engine, world.album, toVector(kSquarePuzzle), SudokuAdjType::normal, PuzzleOrigin::imported);
       world.navigator->push(screen);
       QTest::mouseClick(screen->findChild<QPushButton*>("addToAlbum"), Qt::LeftButton);
       return StartedSave{screen.data(), [screen] { return screen && !screen->busy(); },
                          [screen] { return screen ? screen->error().value_or(QString()) : QString(); }};
     },
     "Could not save the puzzle: "},
    {"a new game from the queue",
     [](AlbumWorld& world) {
       constexpr QueueCombination kSlot{SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::quickie};
       world.fillQueue(kSlot, {boardEntry()});
       QPointer<GameListScreen> list = world.openGameList(kSlot.mapType, kSlot.adjType, kSlot.difficulty);
       QTest::qWait(0);
       list->newGameButton()->click();
       return StartedSave{list.data(), [list] { return list && !list->adder().busy(); },
                          [&world] { return failedSaveSnack(world); }};
     },
     "Could not save the game: "},
};

class FailedGameSave : public testing::TestWithParam<FailedSaveCase> {};

TEST_P(FailedGameSave, IsToldTheFlowStaysAndTheGameIsNeitherInTheAlbumNorOnDisk) {
  AlbumWorld world;
  // Retries come quickly here, so a retry that should not be made is seen.
  world.album.setLimits({.retryMs = 50});
  std::atomic<bool> full = true;
  world.album.setFileWriter([&full](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
    if (full)
      return std::optional<QString>(
          QStringLiteral("Could not write %1: No space left on device").arg(QFileInfo(path).fileName()));
    return writeStoredFile(path, content, stop);
  });
  const StartedSave started = GetParam().start(world);
  ASSERT_TRUE(started.page);
  ASSERT_EVENTUALLY(started.ended(), 20000);

  const QString message = started.message();
  EXPECT_TRUE(message.startsWith(GetParam().failureText)) << message.toStdString();
  EXPECT_TRUE(message.contains("No space left on device")) << message.toStdString();
  EXPECT_EQ(world.navigator->currentPage(), started.page) << "the flow stays where it was";
  world.album.waitForBackgroundWrites();
  QTest::qWait(0);
  EXPECT_TRUE(world.album.games().empty()) << "the game left the album again";
  EXPECT_TRUE(world.album.exemplars().empty()) << "nor became its slot's exemplar";

  // The disk has room again: the failed write is not made again behind the
  // user's back.
  full = false;
  QTest::qWait(300);
  world.album.waitForBackgroundWrites();
  QTest::qWait(0);
  EXPECT_TRUE(world.album.games().empty());
  EXPECT_TRUE(QDir(world.folder.path()).entryList({"*.kvrjson"}, QDir::Files).isEmpty())
      << QDir(world.folder.path()).entryList(QDir::Files).join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachFlow, FailedGameSave, testing::ValuesIn(kFailedSaveCases),
                         [](const testing::TestParamInfo<FailedSaveCase>& info) {
                           QString name = QString::fromUtf8(info.param.name);
                           name.remove(' ');
                           return name.toStdString();
                         });

}  // namespace
