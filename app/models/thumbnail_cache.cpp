#include "app/models/thumbnail_cache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

#include "app/background_pool.h"
#include "app/models/games_folder.h"
#include "app/models/saved_game_store.h"
#include "app/models/sidecar_files.h"
#include "app/models/stored_files.h"
#include "app/models/thumbnail_renderer.h"

namespace {

// The grid image's path; none for a uuid that is not one the store names
// files by (a game read from a pasted file, say).
std::optional<QString> _sidecarPath(const QString& uuid, qint64 thumbSig) {
  if (!isCanonicalUuid(uuid)) return std::nullopt;
  return gamesFolderPath() + "/" + gridImageFileName(uuid, thumbSig);
}

// A picture handed to the writer and not yet written is read from its bytes.
std::optional<QImage> _loadSidecarImageAt(const std::optional<QString>& path) {
  if (!path) return std::nullopt;
  StoredFileRead file{.status = StoredFileRead::Status::read};
  if (std::optional<QByteArray> waiting = sidecarFiles().gridImageWaiting(*path))
    file.bytes = std::move(*waiting);
  else
    file = readStoredFile(*path, kMaxStoredGridImageBytes);
  if (file.status == StoredFileRead::Status::missing) return std::nullopt;
  if (file.status == StoredFileRead::Status::refused)
    throw std::runtime_error("grid image " + path->toStdString() + ": " + file.reason.toStdString());
  QBuffer buffer;
  buffer.setData(file.bytes);
  QImageReader reader(&buffer);
  QImage image = reader.read();
  if (image.isNull())
    throw std::runtime_error("grid image " + path->toStdString() + ": " + reader.errorString().toStdString());
  return image;
}

}  // namespace

ThumbnailCache::ThumbnailCache(QObject* parent) : ThumbnailCache(renderGame, parent) {}

ThumbnailCache::ThumbnailCache(Renderer renderer, QObject* parent) : QObject(parent), renderer_(std::move(renderer)) {}

std::vector<ThumbnailCache::Entry>::iterator ThumbnailCache::_find(const QString& uuid) {
  return std::find_if(cached_.begin(), cached_.end(), [&](const Entry& e) { return e.uuid == uuid; });
}

std::vector<ThumbnailCache::Entry>::const_iterator ThumbnailCache::_find(const QString& uuid) const {
  return std::find_if(cached_.begin(), cached_.end(), [&](const Entry& e) { return e.uuid == uuid; });
}

QFuture<QImage> ThumbnailCache::get(const SavedGame& game) {
  const QString uuid = game.uuid();
  const qint64 sig = game.thumbSig();
  if (auto entry = _find(uuid); entry != cached_.end() && entry->thumbSig == sig) {
    std::rotate(entry, entry + 1, cached_.end());
    return QtFuture::makeReadyFuture(cached_.back().image);
  }
  const QString key = uuid + "#" + QString::number(sig);
  if (const auto pending = inFlight_.constFind(key); pending != inFlight_.constEnd()) return *pending;

  // Continued on the application object, which outlives the render; the
  // cache may not.
  QFuture<QImage> render = finishedOnUiThread(renderer_(game))
                               .then(qApp, [this, self = QPointer(this), key, uuid, sig](const QImage& image) {
                                 if (!self) return image;
                                 inFlight_.remove(key);
                                 _store(uuid, sig, image);
                                 return image;
                               });
  // Even a render that finished on the spot is stored on a later turn of
  // the event loop; a failed one stays, so later requests fail the same way.
  inFlight_.insert(key, render);
  return render;
}

void ThumbnailCache::_store(const QString& uuid, qint64 thumbSig, const QImage& image) {
  while (static_cast<int>(cached_.size()) >= kCapacity) cached_.erase(cached_.begin());
  if (auto stale = _find(uuid); stale != cached_.end()) cached_.erase(stale);
  cached_.push_back(Entry{uuid, image, thumbSig});
  Q_EMIT changed();
}

std::optional<QImage> ThumbnailCache::imageFor(const SavedGame& game) const {
  const auto entry = _find(game.uuid());
  if (entry == cached_.end() || entry->thumbSig != game.thumbSig()) return std::nullopt;
  return entry->image;
}

bool ThumbnailCache::hasFresh(const SavedGame& game) const { return imageFor(game).has_value(); }

void ThumbnailCache::evict(const QString& uuid) {
  const auto entry = _find(uuid);
  if (entry != cached_.end()) {
    cached_.erase(entry);
    Q_EMIT changed();
  }
  Q_EMIT pictureDropped(uuid);
}

void ThumbnailCache::warm(const std::vector<SavedGameRef>& games) {
  for (const SavedGameRef& game : games)
    if (!hasFresh(*game)) get(*game);
}

void ThumbnailCache::dispose() { cached_.clear(); }

QFuture<QImage> renderGame(const SavedGame& game) {
  // The worker gets copies only; the path is resolved here, on the caller's
  // thread.
  const std::optional<QString> sidecar = _sidecarPath(game.uuid(), game.thumbSig());
  return QtConcurrent::run(&backgroundPool(), [sidecar, bytes = game.puzzleBytes(), mapType = game.mapType(),
                                               adjType = game.adjType(), colorMap = game.colorMap()] {
    if (std::optional<QImage> image = _loadSidecarImageAt(sidecar)) return *image;
    return renderThumbnailFromBytes(bytes, mapType, adjType, colorMap);
  });
}

std::optional<QImage> loadSidecarImage(const QString& uuid, qint64 thumbSig) {
  return _loadSidecarImageAt(_sidecarPath(uuid, thumbSig));
}
