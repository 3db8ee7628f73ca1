// Sends one bug report to the maker's server: a JSON object with fixed keys,
// POSTed once to "/bug_report.php" on the configured server. The server and
// the support mail address are settings of the build, empty unless the build
// sets them; without a server nothing is sent.
//
// Only HTTPS leaves the machine: plain HTTP is accepted for a loopback
// address alone (a test server). Redirects are never followed and count as a
// failure, and the whole exchange is cut off after the timeout. The request
// carries the report and nothing else about the user: no cookies, no cache,
// a fixed language header.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The report's fields, in the order the JSON object writes them. Pictures
// are PNG bytes, empty when there is none.
struct BugReport {
  QString to;
  QString subject;
  QString build;
  QString body;
  QString diagnostics;
  QString repro;
  QByteArray screenshotPng;
  QByteArray thumbnailPng;
};

// The report as compact JSON text in UTF-8; every value is a text, the
// pictures in Base64 with padding.
QByteArray bugReportJson(const BugReport& report);

// Where reports go and who answers them.
struct BugReportSettings {
  // The server's origin, "https://host" or "https://host:port"; the report
  // goes to its "/bug_report.php". Empty: reports cannot be sent.
  QString endpoint;
  // Shown in the form's "To" row and sent as "to".
  QString mailAddress;
  std::chrono::milliseconds timeout{30000};

  // The values this build was made with.
  static BugReportSettings fromBuild();
};

class BugReportSender : public QObject {
  Q_OBJECT

 public:
  // Empty when the report was accepted (status 200-299); otherwise the
  // reason in one line, e.g. "Server error 500" or "Connection refused".
  using Done = std::function<void(std::optional<QString> failure)>;

  explicit BugReportSender(BugReportSettings settings, QObject* parent = nullptr);
  ~BugReportSender() override;

  // Posts the report; `done` runs once, later, on this thread, unless the
  // sender is destroyed first (which aborts the request). One report at a
  // time: a second call while one is on its way is ignored.
  void send(const BugReport& report, Done done);
  bool isSending() const { return sending_; }

 private:
  void finish(std::optional<QString> failure);

  BugReportSettings settings_;
  QNetworkAccessManager* network_;
  QPointer<QNetworkReply> reply_;
  QTimer deadline_;
  Done done_;
  bool sending_ = false;
};
