// The album game open in the current game: from the moment a screen opens it
// into the shared PuzzleEngine until the player leaves it.
//
// Opening loads the game's puzzle with its map type, diagonal rule and level,
// and its colours, clock, flags and history. While the game is open:
// - its play goes to its album file in the background a short time after
//   each change (GameAutosave);
// - just before anything else replaces it in the engine (another game opened,
//   a puzzle generated or taken from a queue, an import), its play so far
//   goes to its own file as at leaving (the album shows it at once, the file
//   is written in the background), so nothing played is lost.
// Leaving saves the engine's game back to the album, with the board picture
// the game screen returned as its grid image. While the engine still holds
// the very puzzle opened here it is the same game (uuid, creation time,
// origin and kind kept); otherwise another puzzle was loaded above and is
// saved as a new album game. The session lives with the shared objects, so
// the save-back happens even when the screen that opened the game has gone
// (an incoming link closes every page).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "app/models/saved_game.h"

class PuzzleEngine;
class SavedGameStore;
class ThumbnailCache;

class AlbumSession : public QObject {
  Q_OBJECT

 public:
  AlbumSession(PuzzleEngine& engine, SavedGameStore& album, ThumbnailCache& thumbnails, QObject* parent = nullptr);
  ~AlbumSession() override;

  // Loads `game` into the engine and opens it, as its file holds it now (the
  // album's copy may be older), or as this session last failed to save it;
  // a history the file holds but that cannot be read is kept aside (see
  // saveFailed). A game still open ends: the
  // load has saved its play if the engine still held it, and a game that had
  // replaced it is saved as a new album game. Returns why the game could not
  // be opened ("Could not open the game: …"), or none; the engine and the
  // session are then as they were.
  std::optional<QString> open(const SavedGameRef& game);
  bool isOpen() const { return open_ != nullptr; }
  // The game as it was passed to open; null while none is open.
  SavedGameRef openedGame() const;

  // The album game the engine's play stands for now: the opened game while
  // the engine still holds it, else the game that replaced it; null when
  // none is open or the engine holds no puzzle. Called to save the game: a
  // game that replaced the opened one is created at the first call.
  SavedGameRef gameInPlay();

  // The player leaves the game: the autosave ends and the engine's game is
  // saved back, `picture` (PNG bytes) first as its grid image. The album
  // shows the game saved at once and its file is written in the background;
  // a write that fails is told by saveFailed, and the play is kept here for
  // the next opening. A history still being built is not waited for: the
  // play's moves stand on top of it, and the file is written once it is
  // there. Returns the game saved; null when none was open or
  // the engine holds no puzzle (the album keeps the game as it was).
  // A play whose save-back failed is written again every
  // GameAutosave::kRetryMs until its file holds it.
  SavedGameRef leave(const std::optional<QByteArray>& picture);
  // At quit, after the games open were left: waits for the writes still
  // running and tries one last write of every play not yet in its file.
  // Returns why those that could not be written failed (empty when every
  // play is in its file).
  QStringList writeUnsavedPlay();
  // Ends the open game without a save-back (no screen came to show it).
  void abandon();
  // The puzzle that replaced the opened one in the engine is the album game
  // `game` (a puzzle imported from the game screen, saved in the album as
  // it was loaded): its play is saved as that game, with its uuid, level,
  // kind and origin, until another puzzle replaces it. Nothing changes
  // while the engine still holds the game opened.
  void replacedBy(const SavedGameRef& game);

  // The opened game's history, built on a worker from `source` (the file
  // as it was held or read at the opening; null for a history that no file
  // holds): the entries, and why a stored history could not be built
  // whole, with the name of the copy of the file then kept beside it (none
  // when it could not be kept, and none for a file that no longer holds
  // the game as it was read: a newer play is there, no damage).
  struct BuiltHistory {
    GameHistory::Stacks stacks;
    QString damage;
    std::optional<QString> kept;
  };
  static BuiltHistory buildHistory(const SavedGame& game, const GameHistory::SourceRef& source);
  // What builds the history; buildHistory unless replaced (by a test), and
  // then every history that the file holds is built on a worker thread.
  using HistoryBuilder = std::function<BuiltHistory(const SavedGame& game, const GameHistory::SourceRef& source)>;
  void setHistoryBuilder(HistoryBuilder builder) {
    historyBuilder_ = std::move(builder);
    historyOffThreadBytes_ = 1;
  }

 Q_SIGNALS:
  // A write of the open game or of its save-back failed, or left out the
  // oldest undo steps (once a play), or the history in its file could not
  // be read; `message` is the player's text, `opened` the uuid of the game
  // as it was opened.
  void saveFailed(const QString& message, const QString& opened);

 private:
  struct Opened;

  // What the game in play holds after a move while the opened game's
  // history is still being built: the play waits for it, or the moves
  // stand on top of the history to come.
  enum class PendingHistory { wait, onTop };
  SavedGameRef _gameInPlay(Opened& opened, PendingHistory pending);
  // The game to open, and in `source` where its history is built from.
  SavedGameRef _latestPlay(const SavedGameRef& game, GameHistory::SourceRef& source);
  // Tells the album the entries of a long history built whole from its
  // file: the autosaves of the play then write only the steps made on top.
  void _rememberBuilt(const SavedGame& game, const GameHistory::SourceRef& source, const BuiltHistory& built);
  // The player's text for a history that could not be built.
  static QString _damageText(const BuiltHistory& built);
  // The engine takes the open game's history, waited for if still being
  // built; its damage is told (the file was kept aside where it was built).
  void _adoptHistory();
  void _saveBeforeReplace();
  // Saves the game left or replaced in the engine; `asked` is the uuid it
  // was opened as.
  void _saveBack(const SavedGameRef& game, const QString& asked);
  // Emits saveFailed for the open game.
  void _tell(const QString& message);
  // A write of `game` ended: the play is in its file, or is written again
  // later, unless a newer play took its place.
  void _written(const SavedGameRef& game, const std::optional<QString>& failure);
  // Writes again the plays whose save-back failed, but that of the game the
  // engine holds again, whose own saves take its play further.
  void _retryFailedSaves();
  // Tells the first write of a play that left out undo steps.
  void _historyShortened(const QString& uuid);
  // Ends the open game's autosave and its watch on the engine.
  void _stopWatching();

  PuzzleEngine& engine_;
  SavedGameStore& album_;
  ThumbnailCache& thumbnails_;
  std::unique_ptr<Opened> open_;
  // uuid -> the play not known to be in the game's file: its save-back is
  // still being written, or a save of it failed.
  struct Unsaved {
    SavedGameRef game;
    bool failed = false;  // a write of it failed: it is written again
  };
  std::map<QString, Unsaved> unsaved_;
  QTimer retry_;
  HistoryBuilder historyBuilder_ = buildHistory;
  // A game file from this size on has its history built on a worker; a
  // shorter one is built at once, in a few milliseconds.
  qsizetype historyOffThreadBytes_ = 1 << 20;
  quint64 openSerial_ = 0;  // counts the openings: a late history is adopted only by its own
  std::set<QString> shortenedTold_;  // the games whose play was told of undo steps left out
};
