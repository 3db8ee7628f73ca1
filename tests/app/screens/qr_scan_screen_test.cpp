// The scan screen on a fake camera: frames handed to its frame handler and
// decoded by the scanner's own zbar path, the first code with text taken
// and later ones ignored, the camera stopped before the page closes, a
// result that arrives after the page closed dropped, going back with no
// text, and the unavailable view for each reason. The share-then-scan round
// trip: the share screen's code, read by the scanner from the import
// screen, imports the shared puzzle.
#include "app/screens/qr_scan_screen.h"

#include <QCameraDevice>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QToolButton>

#include <atomic>
#include <memory>

#include "app/import/coaching_site.h"
#include "app/import/share_payload.h"
#include "app/platform/kivara_host.h"
#include "app/platform/qt_platform_services.h"
#include "app/screens/qr_share_screen.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/fake_camera.h"
#include "tests/app/screens/import_fixtures.h"
#include "tests/app/screens/qr_scan_fixtures.h"
#include "tests/app/screens/slow_classification.h"
#include "tests/app/support/wait_for.h"

namespace {

using namespace kivara::test;

TEST_F(QrScanScreenTest, TheFirstCodeWithTextClosesThePageWithIt) {
  QrScanScreen* screen = scan();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(camera.state->started);
  EXPECT_FALSE(screen->unavailableReason().has_value());
  EXPECT_EQ(screen->findChild<QLabel*>("scanHint")->text(),
            "Point the camera at a Kivara or " + QString::fromUtf8(kCoachingSite.name) + " QR code.");

  // A frame without a code: nothing happens, the camera keeps looking.
  ASSERT_TRUE(camera.deliver(emptyFrame()));
  ASSERT_EVENTUALLY(!screen->isDecoding(), 5000);
  QApplication::processEvents();
  EXPECT_FALSE(screen->handled());
  EXPECT_EQ(navigator->currentPage(), screen);

  ASSERT_TRUE(camera.deliver(frameShowing(kLink)));
  ASSERT_EVENTUALLY(results.size() == 1u, 5000);
  EXPECT_EQ(results[0], kLink);
  EXPECT_EQ(camera.state->stops, 1);
  EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(QrScanScreenTest, EmptyCodesAreSkippedAndLaterFramesIgnored) {
  int decodes = 0;
  camera.decoder = [&decodes](const QImage&) {
    ++decodes;
    return QStringList{"", "second", "third"};
  };
  QPointer<QrScanScreen> screen = scan();
  std::function<void(const QImage&)> frames = camera.state->onFrame;
  ASSERT_TRUE(frames);
  frames(emptyFrame());
  ASSERT_EVENTUALLY(results.size() == 1u, 5000);
  EXPECT_EQ(results[0], "second");
  EXPECT_EQ(camera.state->stops, 1);
  // Frames that still come once a code was taken start no decode.
  frames(emptyFrame());
  QTest::qWait(50);
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(QrScanScreenTest, CodesWithoutTextAreIgnored) {
  camera.decoder = [](const QImage&) { return QStringList{""}; };
  QrScanScreen* screen = scan();
  ASSERT_TRUE(camera.deliver(emptyFrame()));
  ASSERT_EVENTUALLY(!screen->isDecoding(), 5000);
  QApplication::processEvents();
  EXPECT_FALSE(screen->handled());
  EXPECT_EQ(camera.state->stops, 0);
  EXPECT_TRUE(results.empty());
}

TEST_F(QrScanScreenTest, AResultAfterThePageClosedIsDropped) {
  // The page below is a page with its own result: a stray close would take it.
  QrScanScreen* screen = scan();
  ASSERT_TRUE(camera.deliver(frameShowing(kLink)));
  ASSERT_TRUE(screen->isDecoding() || !screen->handled());
  navigator->pop();  // the user went back while the frame was being read
  QTest::qWait(200);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], std::nullopt);
  EXPECT_EQ(navigator->depth(), 1);
  EXPECT_EQ(camera.state->stops, 0);
}

TEST_F(QrScanScreenTest, GoingBackGivesNoText) {
  QrScanScreen* screen = scan();
  QTest::mouseClick(screen->findChild<QToolButton*>("scanBack"), Qt::LeftButton);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], std::nullopt);
  ASSERT_EVENTUALLY(!camera.state->alive, 5000);  // the camera went with the page
}

struct UnavailableCase {
  const char* what;
  bool available;
  std::optional<CameraScanError> startError;
  const char* message;
};

TEST_F(QrScanScreenTest, TheUnavailableViewSaysWhy) {
  const UnavailableCase cases[] = {
      {"no camera device", false, std::nullopt, QrScanScreen::kUnavailableMessage},
      {"permission refused", true, CameraScanError{CameraScanError::Code::permissionDenied, "refused"},
       QrScanScreen::kPermissionMessage},
      {"other failure", true, CameraScanError{CameraScanError::Code::genericError, "busy"},
       QrScanScreen::kUnavailableMessage},
  };
  for (const UnavailableCase& c : cases) {
    SCOPED_TRACE(c.what);
    camera.available = c.available;
    camera.startError = c.startError;
    results.clear();
    QrScanScreen* screen = scan();
    ASSERT_EVENTUALLY(screen->unavailableReason().has_value(), 5000);
    EXPECT_EQ(unavailableMessage(screen), c.message);
    EXPECT_FALSE(screen->findChild<QWidget*>("cameraPicture")->isVisibleTo(screen));
    QTest::mouseClick(screen->findChild<QPushButton*>("backToImport"), Qt::LeftButton);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::nullopt);
    EXPECT_EQ(navigator->depth(), 1);
  }
  EXPECT_EQ(QString(QrScanScreen::kUnavailableMessage),
            "QR scanning isn't available here. Paste the puzzle link on the Import screen instead.");
}

// The camera service's first look for cameras can take a second: the page
// opens at once and waits for the service without holding up the window,
// then opens its camera (or says there is none); a page that has gone by
// then opens nothing.
TEST_F(QrScanScreenTest, ThePageOpensAtOnceAndItsCameraWhenTheServiceIsReady) {
  struct Case {
    const char* what;
    bool available;
    bool leaveFirst;
  };
  for (const Case& c : {Case{"a camera", true, false}, Case{"no camera", false, false},
                        Case{"the page left before", true, true}}) {
    SCOPED_TRACE(c.what);
    QPromise<void> ready;
    ready.start();
    camera.preparing = ready.future();
    camera.available = c.available;
    camera.lookBeforeReadyMs = 1500;
    camera.lookedBeforeReady = false;
    camera.state = std::make_shared<FakeCameraState>();
    results.clear();
    UiThreadWatch watch;
    QPointer<QrScanScreen> screen = scan();
    ASSERT_NE(screen, nullptr) << "the page opens at once";
    QTest::qWait(100);
    EXPECT_LT(watch.longestMs, 750) << "the window stood still for " << watch.longestMs << " ms";
    EXPECT_FALSE(camera.state->opened);
    EXPECT_FALSE(screen->unavailableReason().has_value());
    if (c.leaveFirst) navigator->pop();
    ready.finish();
    if (c.leaveFirst) {
      QTest::qWait(100);
      EXPECT_FALSE(camera.state->opened);
    } else if (c.available) {
      ASSERT_EVENTUALLY(camera.state->started, 5000);
    } else {
      ASSERT_EVENTUALLY(screen->unavailableReason().has_value(), 5000);
      EXPECT_EQ(unavailableMessage(screen), QrScanScreen::kUnavailableMessage);
    }
    EXPECT_FALSE(camera.lookedBeforeReady) << "the screen looked for cameras before the service was ready";
    if (screen) navigator->pop();
    QApplication::processEvents();
  }
}

TEST_F(QrScanScreenTest, WithoutACameraServiceTheScannerIsUnavailable) {
  PlatformServices::instance().cameraScan.reset();
  QrScanScreen* screen = scan();
  EXPECT_EQ(unavailableMessage(screen), QrScanScreen::kUnavailableMessage);
}

// The Qt camera service on a machine without cameras. The program's entry
// installs it for the host's registration; here it reads an empty device
// list in place of Qt Multimedia's, so no media back end (and none of the
// device providers a desktop's GStreamer plug-ins bring) starts for a test
// that has no device to find.
TEST_F(QrScanScreenTest, TheQtCameraServiceWithoutADeviceIsUnavailable) {
  KivaraHost host;
  host.registeredServices = {"CameraScanService"};
  installQtPlatformServices(host);
  ASSERT_NE(PlatformServices::instance().cameraScan, nullptr);
  auto looks = std::make_shared<std::atomic<int>>(0);
  PlatformServices::instance().cameraScan = makeQtCameraScanService([looks] {
    ++*looks;
    return QList<QCameraDevice>{};
  });
  // It gets ready on a worker, by looking for cameras there.
  const QFuture<void> ready = PlatformServices::instance().cameraScan->prepare();
  ASSERT_TRUE(ready.isValid());
  ASSERT_EVENTUALLY(ready.isFinished(), 20000);
  EXPECT_EQ(looks->load(), 1);
  EXPECT_FALSE(PlatformServices::instance().cameraScan->isAvailable());
  EXPECT_EQ(PlatformServices::instance().cameraScan->openCamera(), nullptr);
  QrScanScreen* screen = scan();
  EXPECT_EQ(unavailableMessage(screen), QrScanScreen::kUnavailableMessage);
  // The Qt service reads codes with the scanner's own decoder.
  EXPECT_EQ(PlatformServices::instance().cameraScan->decodeFrame(frameShowing(kLink)), QStringList{kLink});
}

// ---- Share, then scan into the import screen --------------------------------

class QrRoundTripTest : public ImportScreenFixture {
 protected:
  InstalledFakeCamera installed;
};

struct RoundTripCase {
  const char* what;
  SudokuMapType map;
  SudokuAdjType adj;
  const Grid* solution;
};

constexpr int kEmptyStride = 4;  // every fourth cell empty

// A game with some answers entered, one of them wrong: only its givens travel.
SavedGameRef playedGame(const RoundTripCase& c) {
  auto board = buildBoard(cluesOf(*c.solution, kEmptyStride), *c.solution, c.map, c.adj);
  board->setUserAnswer(0, (*c.solution)[0], 0, false);
  board->setUserAnswer(4, (*c.solution)[4] % 9 + 1, 0, false);
  return makeGame(
      {.difficulty = SudokuDifficulty::easy, .mapType = c.map, .adjType = c.adj, .bytes = board->snapshotBytes()});
}

// The camera service gets ready while the player looks at the import
// screen, so its "Scan QR" opens the camera at once.
TEST_F(QrRoundTripTest, TheImportScreenGetsTheCameraReadyWhenItOpens) {
  EXPECT_EQ(installed.camera->prepares, 0);
  open();
  EXPECT_EQ(installed.camera->prepares, 1);
}

TEST_F(QrRoundTripTest, TheSharedCodeScannedIntoTheImportScreenGivesTheSamePuzzle) {
  const RoundTripCase cases[] = {
      {"square, normal rule (the site's link)", SudokuMapType::square, SudokuAdjType::normal, &kSquareSolution},
      {"irregular with diagonals (own link)", SudokuMapType::irregular, SudokuAdjType::xSudoku, &kIrregularXSolution},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.what);
    routed.clear();
    const SavedGameRef game = playedGame(c);
    QrShareScreen share(game);
    share.resize(kPortraitSize);
    share.show();
    QApplication::processEvents();
    const QImage shown = share.findChild<QWidget*>("qrCard")->grab().toImage();

    ImportScreen* screen = open();
    QTest::mouseClick(button(screen, "scanQr"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_NE(qobject_cast<QrScanScreen*>(navigator->currentPage()), nullptr);
    ASSERT_TRUE(installed.camera->deliver(shown));
    ASSERT_EVENTUALLY(navigator->currentPage() == screen, 5000);
    ASSERT_TRUE(verdictIn(screen));

    EXPECT_EQ(screen->text(), share.payload());
    ASSERT_TRUE(screen->result().has_value());
    ASSERT_TRUE(screen->result()->accepted()) << screen->result()->error.value_or("").toStdString();
    const ParsedPuzzle& parsed = screen->result()->parsed;
    const SharedGrid shared = extractSharedGrid(*game);
    EXPECT_EQ(parsed.clues, cluesOf(*c.solution, kEmptyStride));
    EXPECT_EQ(parsed.clues, shared.clues);
    EXPECT_EQ(parsed.groupMap, shared.groups);
    EXPECT_EQ(parsed.mapType, c.map);
    EXPECT_EQ(parsed.adjType, c.adj);

    QTest::mouseClick(button(screen, "addToAlbum"), Qt::LeftButton);
    ASSERT_EVENTUALLY(routed.size() == 1u, 10000);  // once the file is written
    EXPECT_EQ(routed[0]->origin()->kind, PuzzleOrigin::qrCode);
    EXPECT_EQ(extractSharedGrid(*routed[0]).clues, shared.clues);
  }
}

TEST_F(QrRoundTripTest, AScannedTextKeepsItsOriginThroughTheXReadingButNotThroughAnEdit) {
  const QString text = xOnlyText();
  ASSERT_FALSE(classifyParsed(*TextFormatDetector().parse(text)).accepted());

  for (bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "edited" : "as scanned");
    routed.clear();
    ImportScreen* screen = open();
    QTest::mouseClick(button(screen, "scanQr"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(installed.camera->deliver(frameShowing(text)));
    ASSERT_EVENTUALLY(navigator->currentPage() == screen, 5000);
    ASSERT_TRUE(verdictIn(screen));
    EXPECT_TRUE(screen->isFromScan());
    if (edited) {
      auto* field = screen->findChild<QPlainTextEdit*>("importField");
      QTest::keyClick(field, Qt::Key_End);
      QTest::keyClick(field, Qt::Key_Space);
      ASSERT_EVENTUALLY(!screen->hasPendingParse(), 5000);
      EXPECT_FALSE(screen->isFromScan());
      ASSERT_TRUE(verdictIn(screen));
    }
    QTest::mouseClick(button(screen, "tryAsX"), Qt::LeftButton);
    ASSERT_TRUE(verdictIn(screen));
    ASSERT_TRUE(screen->result()->accepted());
    QTest::mouseClick(button(screen, "addToAlbum"), Qt::LeftButton);
    ASSERT_EVENTUALLY(routed.size() == 1u, 10000);  // once the file is written
    EXPECT_EQ(routed[0]->origin()->kind, edited ? PuzzleOrigin::paste : PuzzleOrigin::qrCode);
  }
}

}  // namespace
