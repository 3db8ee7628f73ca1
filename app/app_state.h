// The five shared objects every screen reads, one each for the whole run,
// owned by the application's root.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "app/models/puzzle_queue_store.h"
#include "app/models/thumbnail_cache.h"

class AlbumSession;
class AppSettings;
class PuzzleEngine;
class SavedGameStore;

// What the root's shared objects are made with; tests replace the queue
// store's harvest, and benchmarks the thumbnails' renderer (empty: the
// cache's own).
struct AppStateSetup {
  PuzzleQueueStoreSetup queues;
  ThumbnailCache::Renderer thumbnailRenderer;
};

// The five shared objects, one each for the whole run. Each is created the
// first time any code reads it, so they come into being in the order of first
// use (the home screen reads the album, then the queues; its thumbnails the
// cache; the current game and the settings wait for the first screen that
// needs them). The settings file is read when the settings are created, so no
// reader ever sees defaults in place of stored values.
class AppState {
 public:
  // The objects in the order the root provides them; they are disposed in
  // the reverse order.
  enum class Object { puzzleEngine, savedGames, settings, queues, thumbnails };

  explicit AppState(AppStateSetup setup = {});
  ~AppState();  // disposes
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  PuzzleEngine& puzzleEngine();
  SavedGameStore& savedGames();
  AppSettings& settings();
  PuzzleQueueStore& queues();
  ThumbnailCache& thumbnails();
  // The album game open in the current game, made of three of the objects
  // above (it reads them when it is first read) and disposed before them.
  AlbumSession& albumSession();
  // The session when it was read already, else null.
  AlbumSession* albumSessionIfMade() const { return albumSession_.get(); }

  // Receives "Could not save the settings: <reason>" and "Could not save the
  // album: <reason>" when a settings or exemplars write fails (once until a
  // write succeeds again); the root shows them in the snack bar.
  void setStoreFailureListener(std::function<void(const QString&)> listener) {
    storeFailureListener_ = std::move(listener);
  }

  // The objects created so far, in the order they were created.
  const std::vector<Object>& creationOrder() const { return created_; }

  // Disposes and deletes the objects created, the last provided first: the
  // thumbnails, then the queues (their workers stopped and pending queue
  // writes finished), the settings, the album, and the current game (a
  // generation still running cancelled). The root calls it when it goes,
  // after its pages; reading an object afterwards makes a new one.
  void dispose();

 private:
  template <typename T, typename Make>
  T& _read(std::unique_ptr<T>& slot, Object which, Make make);
  void _reportStoreFailure(const QString& message) const;

  AppStateSetup setup_;
  std::function<void(const QString&)> storeFailureListener_;
  std::vector<Object> created_;
  std::unique_ptr<PuzzleEngine> puzzleEngine_;
  std::unique_ptr<SavedGameStore> savedGames_;
  std::unique_ptr<AppSettings> settings_;
  std::unique_ptr<PuzzleQueueStore> queues_;
  std::unique_ptr<ThumbnailCache> thumbnails_;
  std::unique_ptr<AlbumSession> albumSession_;
};
