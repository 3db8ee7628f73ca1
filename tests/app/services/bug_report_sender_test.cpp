// The bug report on the wire, against a server on 127.0.0.1 started here:
// the JSON object, the one request and its headers, and every outcome
// (accepted, server error, redirect, refused, silent server, no or unsafe
// server address).
#include "app/services/bug_report_sender.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "tests/app/services/local_report_server.h"
#include "tests/app/support/wait_for.h"

namespace {

// Encodes a solid image of the given size as PNG bytes in memory. The JSON test decodes the
// screenshot field back to see that its 4x3 size survives base64.
QByteArray pngOf(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// The body holds a quote and a newline, and repro holds JSON text, so the encoding test can see
// both escaped and kept as strings. The last field is an empty byte array, which must come out as
// an empty string.
BugReport sampleReport() {
  return BugReport{
      "support@kivara.example", "Build 5653 (v1) bug",  "5653",      "The \"grid\" froze\nafter a hint", "build: 5653",
      "{\"repro\":1}",          pngOf({4, 3}, Qt::red), QByteArray()};
}

// Sends `report` and waits for the outcome: "ok" when accepted, else the reason.
QString sendAndWait(const BugReportSettings& settings, const BugReport& report = sampleReport()) {
  BugReportSender sender(settings);
  // The outer optional tells "no callback yet" apart from the inner one, whose nullopt means the
  // report was accepted. That is why value_or turns it into "ok".
  std::optional<std::optional<QString>> outcome;
  sender.send(report, [&](std::optional<QString> failure) { outcome = failure; });
  // isSending must be true right after send and false once the callback has run.
  EXPECT_TRUE(sender.isSending());
  // The wait runs inside a void lambda, so a failing fatal assertion leaves only the lambda. The
  // function then still returns, with "no outcome".
  [&] { ASSERT_EVENTUALLY(outcome.has_value(), 5000); }();
  EXPECT_FALSE(sender.isSending());
  if (!outcome) return "no outcome";
  return outcome->value_or("ok");
}

// ordered_json keeps the keys in the order the sender wrote them; plain json would sort them and
// hide a wrong order.
TEST(BugReportJson, KeysInOrderAllTextsCompact) {
  const BugReport report = sampleReport();
  const QByteArray json = bugReportJson(report);
  const auto parsed = nlohmann::ordered_json::parse(json.toStdString());
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed.items()) {
    keys.push_back(key);
    EXPECT_TRUE(value.is_string()) << key;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"to", "subject", "build", "body", "diagnostics", "repro",
                                            "screenshot_png_b64", "thumbnail_png_b64"}));
  // dump() without an indent is compact, so equality also proves the same key order, the same
  // escapes and no whitespace between tokens.
  EXPECT_EQ(json.toStdString(), parsed.dump());  // compact
  EXPECT_EQ(parsed["body"], "The \"grid\" froze\nafter a hint");
  EXPECT_EQ(parsed["repro"], "{\"repro\":1}");
  EXPECT_EQ(parsed["thumbnail_png_b64"], "");
  // With AbortOnBase64DecodingErrors, any character outside base64 makes the result convert to
  // false, which the next assertion catches.
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(parsed["screenshot_png_b64"]),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(QImage::fromData(*decoded, "PNG").size(), QSize(4, 3));
}

TEST(BugReportSender, OnePostWithTheReportAndNothingElseAboutTheUser) {
  LocalReportServer server;
  EXPECT_EQ(sendAndWait({server.origin(), "", std::chrono::seconds(5)}), "ok");
  ASSERT_EQ(server.requests().size(), 1u);
  const RecordedRequest& request = server.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/bug_report.php");
  EXPECT_EQ(request.headers.value("content-type"), "application/json");
  EXPECT_EQ(request.body, bugReportJson(sampleReport()));
  EXPECT_EQ(request.headers.value("accept-language"), "en");
  // What Qt adds by itself names no one; anything beyond these would.
  const QList<QByteArray> allowed = {"host",       "content-type",    "content-length", "connection",
                                     "user-agent", "accept-encoding", "accept-language"};
  // Names are compared in lower case because the local server stores them that way.
  for (const QByteArray& name : request.headers.keys()) EXPECT_TRUE(allowed.contains(name)) << name.constData();
}

struct StatusCase {
  int status;
  QByteArray extraHeaders;
  const char* want;
};

// Each case gets a new server, so its request count starts at zero. The 3xx answers carry a
// Location, so a client that followed them would send a second request; the wait after each case
// lets one arrive.
TEST(BugReportSender, StatusDecidesTheOutcomeAndRedirectsAreNotFollowed) {
  const StatusCase cases[] = {
      {200, {}, "ok"},
      {204, {}, "ok"},
      {299, {}, "ok"},
      {301, "Location: /elsewhere.php\r\n", "Server error 301"},
      {307, "Location: https://kivara.example/bug_report.php\r\n", "Server error 307"},
      {404, {}, "Server error 404"},
      {500, {}, "Server error 500"},
  };
  for (const StatusCase& c : cases) {
    LocalReportServer server;
    server.answer(c.status, c.extraHeaders);
    EXPECT_EQ(sendAndWait({server.origin(), "", std::chrono::seconds(5)}), c.want) << c.status;
    QTest::qWait(20);  // a followed redirect would arrive now
    EXPECT_EQ(server.requests().size(), 1u) << c.status;
  }
}

TEST(BugReportSender, RefusedConnectionGivesItsReason) {
  // The port is bound and then freed at the end of the block, so the sender most likely finds
  // nothing listening and is refused.
  quint16 closedPort;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  EXPECT_EQ(sendAndWait({QString("http://127.0.0.1:%1").arg(closedPort), "", std::chrono::seconds(5)}),
            "Connection refused");
}

TEST(BugReportSender, SilentServerTimesOut) {
  LocalReportServer server;
  server.answerNever();
  QElapsedTimer clock;
  clock.start();
  // The elapsed check shows the sender waited its whole 300 ms timeout. The request count shows
  // the request did reach the server.
  EXPECT_EQ(sendAndWait({server.origin(), "", std::chrono::milliseconds(300)}), "The server did not answer in time");
  EXPECT_GE(clock.elapsed(), 300);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(BugReportSender, WithoutAServerNothingIsSentAndTheBuildWaitsThirtySeconds) {
  // A default BugReportSettings has no endpoint, so nothing is sent.
  EXPECT_EQ(BugReportSettings::fromBuild().timeout, std::chrono::seconds(30));
  EXPECT_EQ(sendAndWait(BugReportSettings{}), "No report server is set up in this build");
}

TEST(BugReportSender, OnlyHttpsOrLoopbackServersAreUsed) {
  LocalReportServer server;
  const QString port = QString::number(server.port());
  const std::pair<QString, const char*> cases[] = {
      {"", "No report server is set up in this build"},
      {"   ", "No report server is set up in this build"},
      {"http://kivara.example", "Reports are sent over HTTPS only"},
      {"http://localhost:" + port, "Reports are sent over HTTPS only"},
      {"http://10.0.0.1:" + port, "Reports are sent over HTTPS only"},
      {"ftp://127.0.0.1:" + port, "Reports are sent over HTTPS only"},
      {"https://kivara.example/reports", "The report server's address is not valid"},
      {"https://kivara.example?x=1", "The report server's address is not valid"},
      {"http://user@127.0.0.1:" + port, "The report server's address is not valid"},
      {"no server here", "The report server's address is not valid"},
  };
  for (const auto& [endpoint, want] : cases)
    EXPECT_EQ(sendAndWait({endpoint, "", std::chrono::seconds(5)}), want) << endpoint.toStdString();
  EXPECT_TRUE(server.requests().empty());
  // The loopback server with a trailing slash is the same origin.
  EXPECT_EQ(sendAndWait({server.origin() + "/", "", std::chrono::seconds(5)}), "ok");
  EXPECT_EQ(server.requests().size(), 1u);
}

// The second send comes while the first is still in flight. Its callback would add 100, and the
// short wait after the first outcome gives a late callback time to show.
TEST(BugReportSender, SecondSendWhileSendingIsIgnored) {
  LocalReportServer server;
  BugReportSender sender({server.origin(), "", std::chrono::seconds(5)});
  int outcomes = 0;
  sender.send(sampleReport(), [&](std::optional<QString>) { ++outcomes; });
  sender.send(sampleReport(), [&](std::optional<QString>) { outcomes += 100; });
  ASSERT_EVENTUALLY(outcomes == 1, 5000);
  QTest::qWait(20);
  EXPECT_EQ(outcomes, 1);
  EXPECT_EQ(server.requests().size(), 1u);
}

// The server never answers, and the sender is destroyed only once the server has the request, so
// it dies mid-request. The wait afterwards checks that no callback fires.
TEST(BugReportSender, DestroyedSenderNeverAnswers) {
  LocalReportServer server;
  server.answerNever();
  bool answered = false;
  {
    auto sender = std::make_unique<BugReportSender>(BugReportSettings{server.origin(), "", std::chrono::seconds(5)});
    sender->send(sampleReport(), [&](std::optional<QString>) { answered = true; });
    ASSERT_EVENTUALLY(server.requests().size() == 1u, 5000);
  }
  QTest::qWait(20);
  EXPECT_FALSE(answered);
}

}  // namespace
