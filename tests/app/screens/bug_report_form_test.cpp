// The bug-report form against a report server on 127.0.0.1 started here:
// its texts, the exact JSON it sends with the pictures decoding as PNG, the
// diagnostics left out on request, success, each failure message, and one
// report at a time.
#include "app/screens/bug_report_form.h"

#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/app_version.h"
#include "app/theme/app_theme.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/screens/screen_fixtures.h"
#include "tests/app/services/local_report_server.h"
#include "tests/app/support/wait_for.h"

namespace {

// The address the form shows as its recipient and sends as the report's "to" field.
const QString kMail = "support@kivara.example";
// A repro record that is only compared as a whole string: it is sent unchanged when diagnostics
// are included and as an empty string otherwise.
const QString kRepro = R"({"map":0,"adj":0,"bytes":"AAAA"})";

// Builds a solid-colour image of `size` and encodes it as PNG in memory through a QBuffer, so a
// test can later decode the sent bytes and compare sizes, e.g. {336, 480} decodes back to 336 x
// 480.
QByteArray screenshotPng(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Invalid base64 yields an empty optional and so a null image of size 0 x 0, which fails the
// caller's size check instead of decoding partial bytes.
QImage pngField(const nlohmann::json& report, const char* key) {
  const auto bytes = QByteArray::fromBase64Encoding(QByteArray::fromStdString(report[key].get<std::string>()),
                                                    QByteArray::AbortOnBase64DecodingErrors);
  return bytes ? QImage::fromData(*bytes, "PNG") : QImage();
}

class BugReportFormTest : public testing::Test {
 protected:
  // Runs once before every test of the suite, so the build number and commit read by _subject and
  // _diagnostics are set.
  static void SetUpTestSuite() { initAppVersion(); }

  // A form with a 560 x 800 screenshot, a 336 x 480 thumbnail and a repro,
  // sending to `endpoint`.
  void open(const QString& endpoint, std::chrono::milliseconds timeout = std::chrono::seconds(5),
            std::optional<QByteArray> screenshot = screenshotPng(kPortraitSize), QSize size = kPortraitSize) {
    // Assigning a new form destroys any earlier one, so the failure loop starts each case fresh;
    // the close callback only counts calls in `closed`.
    form = std::make_unique<_BugReportForm>(
        screenshot, screenshotPng({336, 480}), kRepro, [this] { ++closed; }, BugReportSettings{endpoint, kMail, timeout});
    // Resized before show, so the window that becomes exposed already has the size the picture
    // tests expect.
    form->resize(size);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void sendAndWaitForTheAnswer() {
    // isSending must already be true right after the click, before the event loop runs; the snack
    // bar is what shows for both success and failure.
    QTest::mouseClick(form->sendButton(), Qt::LeftButton);
    EXPECT_TRUE(form->isSending());
    ASSERT_EVENTUALLY(form->snackBar()->isShowing(), 5000);
  }
  // With no request logged it returns a JSON null, so the caller's field comparisons fail rather
  // than parse throwing on an empty body.
  nlohmann::json onlyReport() const {
    EXPECT_EQ(server.requests().size(), 1u);
    if (server.requests().empty()) return nullptr;
    return nlohmann::json::parse(server.requests().front().body.toStdString());
  }
  QString label(const char* name) const { return form->findChild<QLabel*>(name)->text(); }

  // Declared before `form`, so members are destroyed in reverse order and the form goes before the
  // server it may still be talking to.
  LocalReportServer server;
  std::unique_ptr<_BugReportForm> form;
  int closed = 0;
};

TEST_F(BugReportFormTest, SubjectAndDiagnosticsTexts) {
  EXPECT_EQ(_BugReportForm::_subject(), "Build 5653 (v2.9.10.RC1-15-gb3562dba-dirty) bug");
  EXPECT_EQ(_BugReportForm::_diagnostics(),
            "build: 5653\n"
            "commit: v2.9.10.RC1-15-gb3562dba-dirty\n"
            "platform: Linux\n"
            "app: Kivara (v2.9.10.RC1-15-gb3562dba-dirty: Beta test)");
  // The build number is cleared to check the "?" fallback, then restored; EXPECT failures do not
  // return early, so later tests still see it.
  const QString known = appBuildNumber;
  appBuildNumber.clear();
  EXPECT_EQ(_BugReportForm::_subject(), "Build ? (v2.9.10.RC1-15-gb3562dba-dirty) bug");
  EXPECT_TRUE(_BugReportForm::_diagnostics().startsWith("build: ?\n"));
  appBuildNumber = known;
}

TEST_F(BugReportFormTest, ShowsAddressSubjectScreenshotAndDiagnostics) {
  open(server.origin());
  EXPECT_EQ(label("bugReportTo"), kMail);
  EXPECT_EQ(label("bugReportSubject"), _BugReportForm::_subject());
  EXPECT_EQ(label("bugReportDiagnostics"), _BugReportForm::_diagnostics());
  // The no-screenshot label only exists when no screenshot was given.
  EXPECT_EQ(form->findChild<QLabel*>("bugReportNoScreenshot"), nullptr);
  EXPECT_EQ(form->description()->placeholderText(), "Describe what happened…");
  ASSERT_EVENTUALLY(form->description()->hasFocus(), 5000);
  EXPECT_TRUE(form->includeDiagnosticsBox()->isChecked());
  EXPECT_TRUE(form->findChild<QLabel*>("bugReportDiagnostics")->isVisible());
  // Unchecking must both clear the flag and hide the diagnostics text.
  QTest::mouseClick(form->includeDiagnosticsBox(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_FALSE(form->includesDiagnostics());
  EXPECT_FALSE(form->findChild<QLabel*>("bugReportDiagnostics")->isVisible());
}

TEST_F(BugReportFormTest, WithoutScreenshotSaysSoAndSendsEmptyPictures) {
  open(server.origin(), std::chrono::seconds(5), std::nullopt);
  EXPECT_EQ(form->findChild<QLabel*>("bugReportNoScreenshot")->text(), "Screenshot unavailable on this platform.");
  ASSERT_NO_FATAL_FAILURE(sendAndWaitForTheAnswer());
  // A missing screenshot is sent as an empty string, not as an absent key.
  EXPECT_EQ(onlyReport()["screenshot_png_b64"], "");
}

TEST_F(BugReportFormTest, SendsTheExactReportThenThanksAndCloses) {
  open(server.origin());
  // The body comes from real key clicks on the description editor, so it is sent as typed.
  QTest::keyClicks(form->description(), "The board froze after a hint.");
  // Started before the answer, so never after the form's own clock of the
  // thanks, however long the checks below keep this thread from the loop.
  QElapsedTimer thanked;
  thanked.start();
  ASSERT_NO_FATAL_FAILURE(sendAndWaitForTheAnswer());
  const nlohmann::json report = onlyReport();
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  // Exactly the eight fields checked below, so no extra field can slip into the report.
  EXPECT_EQ(keys.size(), 8u);
  EXPECT_EQ(report["to"], kMail.toStdString());
  EXPECT_EQ(report["subject"], _BugReportForm::_subject().toStdString());
  EXPECT_EQ(report["build"], "5653");
  EXPECT_EQ(report["body"], "The board froze after a hint.");
  EXPECT_EQ(report["diagnostics"], _BugReportForm::_diagnostics().toStdString());
  EXPECT_EQ(report["repro"], kRepro.toStdString());
  // The screenshot is sent at the fixture's 560 x 800 and the thumbnail at 336 x 480, both checked
  // by decoding.
  EXPECT_EQ(pngField(report, "screenshot_png_b64").size(), kPortraitSize);
  EXPECT_EQ(pngField(report, "thumbnail_png_b64").size(), QSize(336, 480));

  EXPECT_EQ(form->snackBar()->message(), "Bug report sent — thank you!");
  EXPECT_EQ(closed, 0) << "the thanks show first";
  // The form stays in its sending state while the thanks show, so nothing can be sent or cancelled
  // before it closes.
  EXPECT_TRUE(form->isSending());
  QTest::qWait(_BugReportForm::kSentMessageMs / 2);
  // A loaded machine may let the wait run past the thanks' time; only a
  // close before it is wrong.
  EXPECT_TRUE(closed == 0 || thanked.elapsed() >= _BugReportForm::kSentMessageMs) << thanked.elapsed() << " ms";
  ASSERT_EVENTUALLY(closed == 1, 5000);
}

// setChecked changes the state without a click; the form must read the box when sending.
TEST_F(BugReportFormTest, UncheckedDiagnosticsLeaveOutDiagnosticsAndRepro) {
  open(server.origin());
  form->includeDiagnosticsBox()->setChecked(false);
  ASSERT_NO_FATAL_FAILURE(sendAndWaitForTheAnswer());
  const nlohmann::json report = onlyReport();
  EXPECT_EQ(report["diagnostics"], "");
  EXPECT_EQ(report["repro"], "");
  // The build and screenshot are still sent when diagnostics are left out.
  EXPECT_EQ(report["build"], "5653");
  EXPECT_NE(report["screenshot_png_b64"], "");
}

TEST_F(BugReportFormTest, EachFailureSaysWhyInRedAndKeepsTheForm) {
  // The probe listens on a port the system chooses and is destroyed at the end of the block,
  // leaving a local port with nothing behind it, so connecting is refused.
  quint16 closedPort;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  struct FailureCase {
    const char* name;
    std::function<QString()> prepare;  // the endpoint
    const char* message;
    // Only the silent server needs a short deadline; the others answer at
    // once, and a loaded machine must not turn their answer into a time-out.
    std::chrono::milliseconds timeout = std::chrono::seconds(5);
  };
  // Each prepare runs inside the loop just before its form opens, so the server is set up for that
  // case only when it is reached.
  const FailureCase cases[] = {
      {"refused", [&] { return QString("http://127.0.0.1:%1").arg(closedPort); }, "Could not send: Connection refused"},
      {"timeout",
       [&] {
         // The request is never answered, so only the 400 ms deadline ends it.
         server.answerNever();
         return server.origin();
       },
       "Could not send: The server did not answer in time", std::chrono::milliseconds(400)},
      {"redirect",
       [&] {
         // A redirect is reported as a server error, not followed.
         server.answer(301, "Location: /moved.php\r\n");
         return server.origin();
       },
       "Could not send: Server error 301"},
      {"server error",
       [&] {
         server.answer(500);
         return server.origin();
       },
       "Could not send: Server error 500"},
      {"no endpoint", [] { return QString(); }, "Could not send: No report server is set up in this build"},
      {"plain http", [] { return QString("http://kivara.example"); },
       "Could not send: Reports are sent over HTTPS only"},
  };
  for (const FailureCase& c : cases) {
    // Each case opens a new form and types text, so every message can be checked together with the
    // kept description.
    open(c.prepare(), c.timeout);
    QTest::keyClicks(form->description(), "Kept");
    ASSERT_NO_FATAL_FAILURE(sendAndWaitForTheAnswer());
    EXPECT_EQ(form->snackBar()->message(), c.message) << c.name;
    EXPECT_EQ(form->snackBar()->background(), QColor::fromRgba(AppTheme::kBugRed)) << c.name;
    EXPECT_FALSE(form->isSending()) << c.name;
    EXPECT_TRUE(form->sendButton()->isVisible()) << c.name;
    EXPECT_TRUE(form->cancelButton()->isEnabled()) << c.name;
    EXPECT_EQ(form->description()->toPlainText(), "Kept") << c.name;
    // A short wait lets a delayed close show up before `closed` is checked.
    QTest::qWait(50);
    EXPECT_EQ(closed, 0) << c.name;
  }
}

TEST_F(BugReportFormTest, OneReportAtATime) {
  // The server never answers and the deadline is 500 ms, so the first send stays pending long
  // enough for the checks below.
  server.answerNever();
  open(server.origin(), std::chrono::milliseconds(500));
  QTest::mouseClick(form->sendButton(), Qt::LeftButton);
  EXPECT_TRUE(form->isSending());
  EXPECT_FALSE(form->sendButton()->isVisible());
  EXPECT_FALSE(form->cancelButton()->isEnabled());
  // Calling _send directly bypasses the hidden button; it must not start a second request.
  form->_send();
  // Cancel is disabled while sending, so this click must not close the form.
  QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(closed, 0) << "no cancelling while sending";
  // The 500 ms deadline ends the send; only then can the request count be checked.
  ASSERT_EVENTUALLY(!form->isSending(), 5000);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(BugReportFormTest, PicturesAtBothSizes) {
  for (const auto& [size, name] : {std::pair{kPortraitSize, "portrait"}, std::pair{kLandscapeSize, "landscape"}}) {
    open(server.origin(), std::chrono::seconds(5), screenshotPng(size), size);
    QTest::keyClicks(form->description(), "Tapped a hint and the board stopped answering.");
    const QImage picture = form->grab().toImage();
    // A pixel in row 2 at the horizontal centre must be white.
    EXPECT_EQ(picture.pixel(size.width() / 2, 2), QColor(Qt::white).rgb());
    // Saves each picture for inspection under a name that includes the orientation.
    saveScreenPng(picture, QString("bug_form_%1").arg(name));
  }
}

}  // namespace
