// The bug-report form: a full page over the whole window with the report's
// address and subject, a description to write, the screenshot taken when the
// form was opened and the diagnostics the report carries (which the user may
// leave out). "Send" posts the report once; its messages show in the form's
// own snack bar. A failed send leaves the form open with its text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/services/bug_report_sender.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SnackBar;
namespace detail { class ReportSpinner; }

class _BugReportForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSentMessageMs = 900;

  _BugReportForm(std::optional<QByteArray> screenshot, std::optional<QByteArray> thumbnail,
                 std::optional<QString> repro, std::function<void()> close, BugReportSettings settings,
                 QWidget* parent = nullptr);

  // "Build <build number> (<display version>) bug"; the build number is "?"
  // while it is unknown.
  static QString _subject();
  // The four lines "build: …", "commit: …", "platform: Linux", "app: …".
  static QString _diagnostics();

  // Sends the report; ignored while a report is on its way.
  void _send();

  bool isSending() const { return sending_; }
  bool includesDiagnostics() const;

  QPlainTextEdit* description() const { return description_; }
  QCheckBox* includeDiagnosticsBox() const { return includeDiagnostics_; }
  QPushButton* sendButton() const { return send_; }
  QPushButton* cancelButton() const { return cancel_; }
  SnackBar* snackBar() const { return snackBar_; }

 private:
  void _fail(const QString& message);
  void rebuild();
  void fitDescription();

  std::optional<QByteArray> screenshot_;
  std::optional<QByteArray> thumbnail_;
  std::optional<QString> repro_;
  std::function<void()> close_;
  BugReportSettings settings_;
  BugReportSender* sender_;
  bool sending_ = false;

  QPushButton* cancel_;
  QPushButton* send_;
  detail::ReportSpinner* spinner_;
  QPlainTextEdit* description_;
  QCheckBox* includeDiagnostics_;
  QLabel* diagnostics_;
  SnackBar* snackBar_;
};
