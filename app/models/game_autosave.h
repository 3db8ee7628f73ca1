// The autosave of the game being played. A short time after the current game
// changes, its state is written to its album file in the background
// (atomically, like every game file; a long game's play goes to the journal
// beside its file, SavedGameStore::saveInBackground), so a crash, a kill or
// a power loss loses at most the last kDelayMs of play and the write's own
// time. The clock alone changes every second; it is written with the next
// move, or on its own every kClockOnlySeconds. A write that fails (a full
// disk, a folder that cannot be written) is told once, by `failed`, until a
// write succeeds again; the play stays in memory and is written again every
// kRetryMs until it reaches the file. The save-back when the game screen
// closes stays as it is; this only keeps the file close to the play
// meanwhile.
#pragma once

#include <QByteArray>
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
  static constexpr int kClockOnlySeconds = 30;
  static constexpr int kRetryMs = 3000;

  // `snapshot` gives the album game as the play stands now (the uuid it is
  // saved under included), or null when there is nothing to save.
  using Snapshot = std::function<SavedGameRef()>;
  GameAutosave(PuzzleEngine& engine, SavedGameStore& album, Snapshot snapshot, QObject* parent = nullptr);

  // Ends the autosave; no write is started after this.
  void stop();

 Q_SIGNALS:
  // The first write that failed since the last that succeeded.
  void failed(const QString& reason);

 private:
  void _changed();
  void _write();
  void _writeFailed(const QString& uuid, const QString& reason);

  QPointer<SavedGameStore> album_;
  Snapshot snapshot_;
  QTimer timer_;
  QTimer retry_;
  QMetaObject::Connection watch_;
  QString uuid_;                // of the last write started
  bool failing_ = false;        // the last write of that game failed
  QByteArray lastPlay_;         // what the last write held, the clock left out
  int lastSeconds_ = -1;        // and its clock
};
