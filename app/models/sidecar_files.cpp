/*
 * Carries out the grid-image and exemplars.json requests on one worker thread that takes tasks
 * from a queue in the order they were posted. Each public call reads the games folder path at call
 * time, queues a task, and reports the outcome to the UI thread through _tellOn. waiting_ serves
 * grid-image bytes until their task has written them, and exemplars_ merges exemplars writes that
 * have not begun. The destructor sets ending_ and joins, so every queued task runs first.
 */
#include "app/models/sidecar_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <utility>

#include "app/models/games_folder.h"
#include "app/models/saved_game.h"
#include "app/models/saved_game_store.h"

namespace {

const QString kExemplarsFile = QStringLiteral("exemplars.json");

// Tells `done` on the UI thread, unless `context` has gone by then.
void _tellOn(const QPointer<QObject>& context, const SidecarFiles::Done& done, const std::optional<QString>& failure) {
  // The callback is queued to the application object's thread, which is the UI thread; with no
  // callback or no application, nobody is told.
  QCoreApplication* app = QCoreApplication::instance();
  if (!done || !app) return;
  QMetaObject::invokeMethod(
      app, [context, done, failure] {
        // context is checked when the queued call runs, so an object destroyed in the meantime is
        // never called.
        if (context) done(failure);
      },
      Qt::QueuedConnection);
}

QString _noFolder(const QString& folder) { return QStringLiteral("Could not create the games folder %1").arg(folder); }

QString _notAGame(const QString& uuid) { return QStringLiteral("Not a game name: %1").arg(uuid); }

// Deletes every grid image of the game in `folder`; single files that
// cannot be deleted are passed over.
std::optional<QString> _deleteGridImages(const QString& folder, const QString& uuid) {
  const QFileInfo info(folder);
  // Checked first because an unlisted folder would yield an empty list and pass as success.
  if (!info.isDir() || !info.isReadable()) return QStringLiteral("Could not list the games folder %1").arg(folder);
  // The trailing dot keeps the match to this uuid's files, whatever their signature.
  const QString prefix = uuid + ".";
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
    if (file.fileName().startsWith(prefix) && file.fileName().endsWith(QStringLiteral(".png")))
      QFile::remove(file.filePath());
  return std::nullopt;
}

}  // namespace

// thread_ is declared last, so the mutex, queues and flags are constructed before _run starts.
SidecarFiles::SidecarFiles() : thread_([this] { _run(); }) {}

SidecarFiles::~SidecarFiles() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so the wait predicate in _run cannot miss it.
    ending_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SidecarFiles::setFileWriter(FileWriter writer) {
  std::lock_guard lock(mutex_);
  writer_ = std::move(writer);
}

SidecarFiles::FileWriter SidecarFiles::_writer() const {
  std::lock_guard lock(mutex_);
  if (writer_) return writer_;
  // The writer is copied under the lock, so a task calls it without holding the mutex.
  return [](const QString& path, const QByteArray& content) { return writeStoredFile(path, content); };
}

void SidecarFiles::_post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

// Every request, then the end: the destructor's requests are carried out.
void SidecarFiles::_run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
    // Returns only when ending_ is set and the queue is empty, so tasks posted before destruction
    // still run.
    if (tasks_.empty()) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    // Keeps waitUntilIdle waiting while a task that has already left the queue is running.
    running_ = true;
    lock.unlock();
    task();
    task = nullptr;  // what it holds goes on this thread, outside the lock
    lock.lock();
    running_ = false;
    idle_.notify_all();
  }
}

void SidecarFiles::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

void SidecarFiles::saveGridImage(const QString& uuid, qint64 thumbSig, const QByteArray& png, QObject* context,
                                 Done done) {
  // A non-canonical uuid is refused and reported at once; nothing is queued.
  if (!isCanonicalUuid(uuid)) {
    _tellOn(context, done, _notAGame(uuid));
    return;
  }
  // The folder as it is named now: the request is carried out there.
  const QString folder = gamesFolderPath();
  const QString path = folder + "/" + gridImageFileName(uuid, thumbSig);
  {
    std::lock_guard lock(mutex_);
    // A later request for the same path overwrites this entry, so gridImageWaiting always gives
    // the newest bytes.
    waiting_[path] = png;
  }
  _post([this, folder, uuid, path, png, context = QPointer(context), done = std::move(done)] {
    std::optional<QString> failure;
    if (!QDir().mkpath(folder))
      failure = _noFolder(folder);
    else if (!(failure = _deleteGridImages(folder, uuid)))
      failure = _writer()(path, png);
    {
      // A newer picture of the same signature waits on: its own write
      // comes later.
      std::lock_guard lock(mutex_);
      // Erased only when the map still holds this task's own buffer. For example, with saves A
      // then B of one signature, task A leaves B in the map and task B erases it.
      if (const auto it = waiting_.find(path); it != waiting_.end() && it->second.isSharedWith(png)) waiting_.erase(it);
    }
    _tellOn(context, done, failure);
  });
}

void SidecarFiles::deleteGridImages(const QString& uuid, QObject* context, Done done) {
  if (!isCanonicalUuid(uuid)) {
    _tellOn(context, done, _notAGame(uuid));
    return;
  }
  const QString folder = gamesFolderPath();
  _post([this, folder, uuid, context = QPointer(context), done = std::move(done)] {
    const std::optional<QString> failure =
        QDir().mkpath(folder) ? _deleteGridImages(folder, uuid) : std::optional(_noFolder(folder));
    _tellOn(context, done, failure);
  });
}

void SidecarFiles::saveExemplars(const QByteArray& content, const QString& damage, QObject* context, Done done) {
  const QString folder = gamesFolderPath();
  {
    std::lock_guard lock(mutex_);
    const bool queued = exemplars_.has_value();
    if (!queued) exemplars_.emplace();
    exemplars_->content = content;
    exemplars_->damage = damage;
    exemplars_->told.emplace_back(context, std::move(done));
    // A queued task has not begun while exemplars_ is set, because the task resets it under the
    // lock. Three calls before it runs therefore make one write of the third content, and all
    // three callers are told.
    if (queued) return;  // the write waiting takes this content
  }
  _post([this, folder] {
    Exemplars exemplars;
    {
      std::lock_guard lock(mutex_);
      exemplars = std::move(*exemplars_);
      // Resetting makes the next call queue a fresh task.
      exemplars_.reset();
    }
    const QString path = folder + "/" + kExemplarsFile;
    std::optional<QString> failure;
    if (!QDir().mkpath(folder))
      failure = _noFolder(folder);
    else if (!exemplars.damage.isEmpty() && !keepDamagedFile(path, exemplars.damage))
      failure = QStringLiteral("Could not write %1: the damaged file could not be kept").arg(kExemplarsFile);
    else
      failure = _writer()(path, exemplars.content);
    // Every merged request hears the same outcome.
    for (const auto& [context, done] : exemplars.told) _tellOn(context, done, failure);
  });
}

std::optional<QByteArray> SidecarFiles::gridImageWaiting(const QString& path) const {
  std::lock_guard lock(mutex_);
  const auto it = waiting_.find(path);
  if (it == waiting_.end()) return std::nullopt;
  return it->second;
}

SidecarFiles& sidecarFiles() {
  // Built on first use; at exit its destructor carries out the requests still queued.
  static SidecarFiles files;
  return files;
}
