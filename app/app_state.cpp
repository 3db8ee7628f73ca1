/*
 * Keeps the run's shared objects, each made on its first read through _read, which logs the order
 * of creation in created_. Failure signals from the album and the settings are turned into player
 * messages by _reportStoreFailure, which writes to the debug log and passes them to the listener
 * when one is set. dispose releases everything in a fixed reverse order and resets the log, so
 * later reads start fresh.
 */
#include "app/app_state.h"

#include <QDebug>

#include "app/models/album_session.h"
#include "app/models/app_settings.h"
#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_engine.h"

AppState::AppState(AppStateSetup setup) : setup_(std::move(setup)) {}

AppState::~AppState() { dispose(); }

template <typename T, typename Make>
T& AppState::_read(std::unique_ptr<T>& slot, Object which, Make make) {
  // The first read makes the object and records it once. For example, two savedGames() calls give
  // one store and one savedGames entry.
  if (!slot) {
    slot = make();
    created_.push_back(which);
  }
  return *slot;
}

PuzzleEngine& AppState::puzzleEngine() {
  return _read(puzzleEngine_, Object::puzzleEngine, [] { return std::make_unique<PuzzleEngine>(); });
}

SavedGameStore& AppState::savedGames() {
  return _read(savedGames_, Object::savedGames, [this] {
    auto store = std::make_unique<SavedGameStore>();
    // The store is the connection's context, so the connection ends when the store is deleted.
    QObject::connect(store.get(), &SavedGameStore::exemplarsSaveFailed, store.get(), [this](const QString& reason) {
      _reportStoreFailure(QStringLiteral("Could not save the album: ") + reason);
    });
    QObject::connect(store.get(), &SavedGameStore::playJournalsKeptAside, store.get(), [this](const QStringList& games) {
      // Two games "A" and "B" read "your A, B games"; a single game reads "game".
      _reportStoreFailure(QStringLiteral("The last moves of your %1 %2 could not be joined to the saved game; they are "
                                         "kept beside it in the games folder")
                              .arg(games.join(QStringLiteral(", ")),
                                   games.size() == 1 ? QStringLiteral("game") : QStringLiteral("games")));
    });
    return store;
  });
}

AppSettings& AppState::settings() {
  return _read(settings_, Object::settings, [this] {
    auto settings = std::make_unique<AppSettings>();
    QObject::connect(settings.get(), &AppSettings::saveFailed, settings.get(), [this](const QString& reason) {
      _reportStoreFailure(QStringLiteral("Could not save the settings: ") + reason);
    });
    return settings;
  });
}

void AppState::_reportStoreFailure(const QString& message) const {
  qDebug().noquote() << message;
  if (storeFailureListener_) storeFailureListener_(message);
}

PuzzleQueueStore& AppState::queues() {
  return _read(queues_, Object::queues, [this] { return std::make_unique<PuzzleQueueStore>(setup_.queues); });
}

ThumbnailCache& AppState::thumbnails() {
  // A renderer given in the setup is used; otherwise the cache uses its default.
  return _read(thumbnails_, Object::thumbnails, [this] {
    return setup_.thumbnailRenderer ? std::make_unique<ThumbnailCache>(setup_.thumbnailRenderer)
                                    : std::make_unique<ThumbnailCache>();
  });
}

AlbumSession& AppState::albumSession() {
  // The session is never recorded in created_. It is made from the three objects, creating any of
  // them that is still missing.
  if (!albumSession_) albumSession_ = std::make_unique<AlbumSession>(puzzleEngine(), savedGames(), thumbnails());
  return *albumSession_;
}

// The album and the settings hold nothing to release but themselves.
void AppState::dispose() {
  // The session goes first because it was made from the engine, album and cache freed below.
  albumSession_.reset();
  if (thumbnails_) thumbnails_->dispose();
  thumbnails_.reset();
  if (queues_) queues_->dispose();
  queues_.reset();
  settings_.reset();
  savedGames_.reset();
  if (puzzleEngine_) puzzleEngine_->dispose();
  puzzleEngine_.reset();
  // Clearing the log means an object read after dispose is recorded again as newly created.
  created_.clear();
}
