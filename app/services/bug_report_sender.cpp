#include "app/services/bug_report_sender.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <nlohmann/json.hpp>

// The build's report server and support address; a build that sets neither
// shows an empty "To" row and cannot send.
#ifndef KIVARA_BUG_REPORT_ENDPOINT
#define KIVARA_BUG_REPORT_ENDPOINT ""
#endif
#ifndef KIVARA_SUPPORT_MAIL
#define KIVARA_SUPPORT_MAIL ""
#endif

namespace {

constexpr const char* kReportPath = "/bug_report.php";

std::string _text(const QString& text) { return text.toStdString(); }

std::string _base64(const QByteArray& png) { return png.toBase64().toStdString(); }

QString _firstLine(const QString& text) { return text.section('\n', 0, 0).trimmed(); }

// The report's URL on the configured server, or the reason there is none.
// The setting names a server only (scheme, host, port); anything more is a
// mistake in the build and refused rather than guessed at.
std::optional<QUrl> _reportUrl(const QString& endpoint, QString& problem) {
  if (endpoint.trimmed().isEmpty()) {
    problem = "No report server is set up in this build";
    return std::nullopt;
  }
  QUrl url(endpoint.trimmed(), QUrl::StrictMode);
  const bool originOnly = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
                          (url.path().isEmpty() || url.path() == "/") && !url.hasQuery() && !url.hasFragment();
  if (!originOnly) {
    problem = "The report server's address is not valid";
    return std::nullopt;
  }
  const QString scheme = url.scheme().toLower();
  const bool loopback = QHostAddress(url.host()).isLoopback();
  if (scheme != "https" && !(scheme == "http" && loopback)) {
    problem = "Reports are sent over HTTPS only";
    return std::nullopt;
  }
  url.setPath(kReportPath);
  return url;
}

}  // namespace

QByteArray bugReportJson(const BugReport& report) {
  nlohmann::ordered_json json;
  json["to"] = _text(report.to);
  json["subject"] = _text(report.subject);
  json["build"] = _text(report.build);
  json["body"] = _text(report.body);
  json["diagnostics"] = _text(report.diagnostics);
  json["repro"] = _text(report.repro);
  json["screenshot_png_b64"] = _base64(report.screenshotPng);
  json["thumbnail_png_b64"] = _base64(report.thumbnailPng);
  return QByteArray::fromStdString(json.dump());
}

BugReportSettings BugReportSettings::fromBuild() {
  return BugReportSettings{QString::fromUtf8(KIVARA_BUG_REPORT_ENDPOINT), QString::fromUtf8(KIVARA_SUPPORT_MAIL)};
}

// A network manager of its own: no cookies, cache or credentials of any
// other request ride along with a report.
BugReportSender::BugReportSender(BugReportSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), network_(new QNetworkAccessManager(this)) {
  deadline_.setSingleShot(true);
  // A coarse timer may fire up to 5 % early; the server gets all its time.
  deadline_.setTimerType(Qt::PreciseTimer);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    if (sending_) finish("The server did not answer in time");
  });
}

BugReportSender::~BugReportSender() {
  if (reply_ != nullptr) {
    reply_->disconnect(this);
    reply_->abort();
  }
}

void BugReportSender::send(const BugReport& report, Done done) {
  if (sending_) return;
  sending_ = true;
  done_ = std::move(done);
  QString problem;
  const std::optional<QUrl> url = _reportUrl(settings_.endpoint, problem);
  if (!url) {
    // Answered on a later turn, like every other outcome.
    QTimer::singleShot(0, this, [this, problem] { finish(problem); });
    return;
  }
  QNetworkRequest request(*url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  // Qt would otherwise send the system's languages.
  request.setRawHeader("Accept-Language", "en");
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  reply_ = network_->post(request, bugReportJson(report));
  connect(reply_, &QNetworkReply::finished, this, [this] {
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
      const int code = status.toInt();
      if (code >= 200 && code <= 299)
        finish(std::nullopt);
      else
        finish("Server error " + QString::number(code));
    } else {
      const QString reason = _firstLine(reply_->errorString());
      finish(reason.isEmpty() ? QString("No answer from the server") : reason);
    }
  });
  deadline_.start(settings_.timeout);
}

// Ends the report on its way (if any) and hands the outcome on. The callback
// runs last: it may delete this sender.
void BugReportSender::finish(std::optional<QString> failure) {
  deadline_.stop();
  if (QNetworkReply* reply = reply_) {
    reply_ = nullptr;
    reply->disconnect(this);
    if (reply->isRunning()) reply->abort();
    reply->deleteLater();
  }
  sending_ = false;
  Done done = std::move(done_);
  done_ = nullptr;
  if (done) done(std::move(failure));
}
