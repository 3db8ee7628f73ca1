#include "app/models/game_autosave.h"

#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_engine.h"

GameAutosave::GameAutosave(PuzzleEngine& engine, SavedGameStore& album, Snapshot snapshot, QObject* parent)
    : QObject(parent), album_(&album), snapshot_(std::move(snapshot)) {
  timer_.setSingleShot(true);
  timer_.setInterval(kDelayMs);
  connect(&timer_, &QTimer::timeout, this, &GameAutosave::_write);
  watch_ = connect(&engine, &PuzzleEngine::changed, this, &GameAutosave::_changed);
}

void GameAutosave::stop() {
  disconnect(watch_);
  timer_.stop();
}

// The timer is not restarted by later changes: during steady play a write
// still follows every kDelayMs.
void GameAutosave::_changed() {
  if (!timer_.isActive()) timer_.start();
}

void GameAutosave::_write() {
  if (!album_) return;
  if (const SavedGameRef game = snapshot_()) album_->putPlay(game);
}
