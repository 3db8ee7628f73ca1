// The 512 x 512 pictures of album games for every screen that shows one: the
// game's grid image when the save-back stored one for its current signature,
// else a drawing from its puzzle bytes. The 60 most recently used pictures
// stay in memory; one render runs per game and signature however many views
// ask for it.
//
// Images are QImage handles (implicitly shared, reference-counted): every
// receiver holds its own handle, and the pixels go when the last is dropped.
#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "app/models/saved_game.h"

class ThumbnailCache : public QObject {
  Q_OBJECT

 public:
  static constexpr int kCapacity = 60;

  // Produces one game's picture, off the UI thread; a failed future is a
  // failed render.
  using Renderer = std::function<QFuture<QImage>(const SavedGame& game)>;

  // Renders with renderGame.
  explicit ThumbnailCache(QObject* parent = nullptr);
  explicit ThumbnailCache(Renderer renderer, QObject* parent = nullptr);

  // The current picture at once when cached (it becomes the most recently
  // used), else the result of the render under way for this game and
  // signature, else a new render; a completed render enters the cache and
  // notifies. A failed render stays failed for this game and signature for
  // the rest of the run.
  QFuture<QImage> get(const SavedGame& game);
  // The cached picture when it is current; does not count as a use.
  std::optional<QImage> imageFor(const SavedGame& game) const;
  bool hasFresh(const SavedGame& game) const;
  // Drops the game's picture; notifies only when there was one. Either way
  // pictureDropped tells the views of the game, which may still show it.
  void evict(const QString& uuid);
  // Starts a render for each game whose picture is missing or stale.
  void warm(const std::vector<SavedGameRef>& games);
  // Drops every cached picture.
  void dispose();

 Q_SIGNALS:
  void changed();
  // The game's picture is out of date (evict): a view showing it asks again,
  // also when its signature is the same (a play saved back unchanged comes
  // with a new grid image).
  void pictureDropped(const QString& uuid);

 private:
  struct Entry {
    QString uuid;
    QImage image;
    qint64 thumbSig;
  };

  std::vector<Entry>::iterator _find(const QString& uuid);
  std::vector<Entry>::const_iterator _find(const QString& uuid) const;
  void _store(const QString& uuid, qint64 thumbSig, const QImage& image);

  Renderer renderer_;
  std::vector<Entry> cached_;  // least recently used first
  QHash<QString, QFuture<QImage>> inFlight_;  // "<uuid>#<thumbSig>" -> its render
};

// The game's grid image for its signature when there is one, else the
// drawing from its bytes; runs on the global thread pool.
QFuture<QImage> renderGame(const SavedGame& game);

// The grid image stored for this uuid and signature, decoded (first frame);
// none when there is no such file. Throws std::runtime_error for a file that
// cannot be read or decoded.
std::optional<QImage> loadSidecarImage(const QString& uuid, qint64 thumbSig);
