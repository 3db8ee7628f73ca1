// Works out import verdicts on a worker for a screen, so that no text and no
// puzzle, however long or damaged, holds up the window: parsing a game file
// of megabytes takes seconds, and the classifier's brute force may run up to
// its limit on a pathological grid. One reading counts at a time: starting
// another, or cancel(), drops the verdict of the one before and cancels its
// classification through the handle it runs on; so does the end of the
// screen that owns this object (its context), whose continuation is then
// never called.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "app/import/import_classification.h"

class BackgroundVerdict {
 public:
  // Reads on the worker; `work` is a fresh handle of its own to classify on
  // (see classifyParsedOn). None when nothing was recognised.
  using Reading = std::function<std::optional<ImportResult>(PuzzleFFI& work)>;
  using Done = std::function<void(std::optional<ImportResult> verdict)>;

  explicit BackgroundVerdict(QObject* context) : context_(context) {}
  ~BackgroundVerdict() { cancel(); }
  BackgroundVerdict(const BackgroundVerdict&) = delete;
  BackgroundVerdict& operator=(const BackgroundVerdict&) = delete;

  // `done` runs on the UI thread with the reading's verdict, unless another
  // reading began or cancel() came meanwhile. A reading that throws gives none.
  void start(Reading reading, Done done);
  void cancel();
  bool running() const { return running_; }

 private:
  QPointer<QObject> context_;
  std::shared_ptr<PuzzleFFI> work_;  // the handle of the reading that counts
  quint64 serial_ = 0;               // counts the readings begun; the last one's verdict counts
  bool running_ = false;
};
