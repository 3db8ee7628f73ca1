// The autosave of the game being played. A short time after the current game
// changes, its state is put to its album file in the background
// (SavedGameStore::putPlay: a long game's play goes to the journal beside its
// file), so a crash, a kill or a power loss loses at most the last kDelayMs of
// play and the write's own time. The clock alone changes every second; the
// owner of the files writes it with the next move, or on its own every
// GameFiles::kClockOnlySeconds. A failed write is kept and written again by
// that owner, which tells the failure once. The save-back when the game
// screen closes stays as it is; this only keeps the file close to the play
// meanwhile.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

#include "app/models/saved_game.h"

class PuzzleEngine;
class SavedGameStore;

class GameAutosave : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDelayMs = 500;

  // `snapshot` gives the album game as the play stands now (the uuid it is
  // saved under included), or null when there is nothing to save.
  using Snapshot = std::function<SavedGameRef()>;
  GameAutosave(PuzzleEngine& engine, SavedGameStore& album, Snapshot snapshot, QObject* parent = nullptr);

  // Ends the autosave; no write is started after this.
  void stop();

 private:
  void _changed();
  void _write();

  QPointer<SavedGameStore> album_;
  Snapshot snapshot_;
  QTimer timer_;
  QMetaObject::Connection watch_;
};
