// The album's files beside its game files: each game's grid image (the
// picture of its board as last played, "<uuid>.<thumbSig>.png") and
// exemplars.json. They are read and written on a thread of their own, one
// request after another in the order they were made: the UI thread hands
// over the bytes and goes on, so a file's sync, its rename and the sync of
// the folder after it never hold the window, however much else the file
// system has still to put on disk. Each file is replaced atomically
// (stored_files.h). The game files and their journals are their owner's
// (game_files.h).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/models/stored_files.h"

class SidecarFiles {
 public:
  // None on success, else the reason, as stored_files.h words it.
  using Done = std::function<void(const std::optional<QString>& failure)>;
  // What replaces a file: writeStoredFile unless a test watches the writes.
  using FileWriter = std::function<std::optional<QString>(const QString& path, const QByteArray& content)>;

  SidecarFiles();
  // Carries out every request made before it returns.
  ~SidecarFiles();
  SidecarFiles(const SidecarFiles&) = delete;
  SidecarFiles& operator=(const SidecarFiles&) = delete;

  // Replaces the game's grid images in the games folder by `png`, named by
  // the signature. Until it is written, gridImageWaiting gives its bytes.
  // `done` hears on the UI thread, unless `context` is null or has gone.
  void saveGridImage(const QString& uuid, qint64 thumbSig, const QByteArray& png, QObject* context = nullptr,
                     Done done = {});
  // Deletes every grid image of the game; single files that cannot be
  // deleted are passed over.
  void deleteGridImages(const QString& uuid, QObject* context = nullptr, Done done = {});
  // Replaces exemplars.json by `content`. A write that has not begun yet
  // takes the newer content instead, so quick successive changes cost one
  // write; each request's `done` hears the outcome of the write that holds
  // its content. With `damage` (why the stored file could not be read
  // whole), the stored file is first kept beside itself (keepDamagedFile);
  // when it cannot be, nothing is written over it and the write fails.
  void saveExemplars(const QByteArray& content, const QString& damage = {}, QObject* context = nullptr,
                     Done done = {});

  // The bytes of a grid image handed over and not yet written, by its path;
  // the thumbnails read them in place of the file, which is not there yet.
  std::optional<QByteArray> gridImageWaiting(const QString& path) const;
  // Returns once every request made so far has been carried out.
  void waitUntilIdle();

  void setFileWriter(FileWriter writer);

 private:
  struct Exemplars {
    QByteArray content;
    QString damage;
    std::vector<std::pair<QPointer<QObject>, Done>> told;
  };

  void _post(std::function<void()> task);
  void _run();
  FileWriter _writer() const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  std::map<QString, QByteArray> waiting_;  // grid images by path, until written
  std::optional<Exemplars> exemplars_;     // the exemplars write not yet begun
  FileWriter writer_;
  bool running_ = false;
  bool ending_ = false;
  std::thread thread_;
};

// The program's one writer of these files.
SidecarFiles& sidecarFiles();
