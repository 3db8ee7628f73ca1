#include "app/models/game_autosave.h"

#include <cstdlib>
#include <utility>

#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_engine.h"

namespace {

// Everything of a game a write must carry except its clock: the board, the
// histories (each entry is shared and immutable, so its address tells it;
// a history left in its file is itself unchanged, and is not read for
// this, nor is one still being built waited for) and the flags.
QByteArray _playOf(const SavedGame& game) {
  QByteArray play = game.uuid().toUtf8() + game.puzzleBytes();
  const auto addEntries = [&play](const std::vector<UndoEntryRef>& stack) {
    play += QByteArray::number(static_cast<qulonglong>(stack.size())) + ':';
    for (const UndoEntryRef& entry : stack) play += QByteArray::number(reinterpret_cast<quintptr>(entry.get()), 16) + ',';
  };
  if (game.history().inFile()) {
    play += "in file " + QByteArray::number(reinterpret_cast<quintptr>(&game.history()), 16);
  } else if (const std::optional<GameHistory::Stacks> top = game.history().topWhileBuilding()) {
    // The history still being built is the same under every play made
    // since the opening; only the steps on top of it tell plays apart.
    play += "on top ";
    addEntries(top->undo);
    addEntries(top->redo);
  } else {
    const GameHistory::Stacks stacks = game.openHistory();
    addEntries(stacks.undo);
    addEntries(stacks.redo);
  }
  play += QByteArray::number(game.userHasWon()) + QByteArray::number(game.digitAssistant()) +
          QByteArray::number(game.checkAnswer());
  for (int colour : game.colorMap()) play += QByteArray::number(colour);
  return play;
}

}  // namespace

GameAutosave::GameAutosave(PuzzleEngine& engine, SavedGameStore& album, Snapshot snapshot, QObject* parent)
    : QObject(parent), album_(&album), snapshot_(std::move(snapshot)) {
  timer_.setSingleShot(true);
  timer_.setInterval(kDelayMs);
  connect(&timer_, &QTimer::timeout, this, &GameAutosave::_write);
  retry_.setSingleShot(true);
  retry_.setInterval(kRetryMs);
  connect(&retry_, &QTimer::timeout, this, &GameAutosave::_write);
  watch_ = connect(&engine, &PuzzleEngine::changed, this, &GameAutosave::_changed);
  // The store tells from its writer thread; the calls come queued.
  connect(&album, &SavedGameStore::backgroundSaveFailed, this, &GameAutosave::_writeFailed);
  connect(&album, &SavedGameStore::backgroundSaved, this, [this](const QString& uuid) {
    if (uuid == uuid_) failing_ = false;
  });
}

void GameAutosave::stop() {
  disconnect(watch_);
  if (album_) disconnect(album_, nullptr, this, nullptr);
  timer_.stop();
  retry_.stop();
}

void GameAutosave::_writeFailed(const QString& uuid, const QString& reason) {
  if (uuid != uuid_) return;
  lastPlay_.clear();  // the retry writes even an unchanged play
  retry_.start();
  if (std::exchange(failing_, true)) return;
  Q_EMIT failed(reason);
}

// The timer is not restarted by later changes: during steady play a write
// still follows every kDelayMs.
void GameAutosave::_changed() {
  if (!timer_.isActive()) timer_.start();
}

void GameAutosave::_write() {
  if (!album_) return;
  const SavedGameRef game = snapshot_();
  if (!game) return;
  QByteArray play = _playOf(*game);
  const bool clockOnly = play == lastPlay_;
  if (clockOnly && std::abs(game->elapsedSeconds() - lastSeconds_) < kClockOnlySeconds) return;
  lastPlay_ = std::move(play);
  lastSeconds_ = game->elapsedSeconds();
  uuid_ = game->uuid();
  album_->saveInBackground(game);
}
