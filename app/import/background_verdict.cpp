#include "app/import/background_verdict.h"

#include <QCoreApplication>

#include <exception>

#include "app/background_pool.h"

void BackgroundVerdict::start(Reading reading, Done done) {
  cancel();
  const quint64 serial = ++serial_;
  auto work = std::make_shared<PuzzleFFI>();
  work_ = work;
  running_ = true;
  // The worker keeps its handle alive until it ends, however long after the
  // screen has gone.
  runInBackground([reading = std::move(reading), work]() -> std::optional<ImportResult> {
    try {
      return reading(*work);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }).then(qApp, [this, guard = context_, serial, done = std::move(done)](std::optional<ImportResult> verdict) {
    // Continued on the application object, which outlives the worker; `this`
    // lives as long as its context, which the guard watches.
    if (!guard || serial != serial_) return;
    running_ = false;
    work_.reset();
    done(std::move(verdict));
  });
}

void BackgroundVerdict::cancel() {
  ++serial_;
  running_ = false;
  if (work_) work_->cancel();
  work_.reset();
}
