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

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/models/game_files.h"
#include "app/models/saved_game.h"

class PuzzleEngine;
class SavedGameStore;
class ThumbnailCache;

class AlbumSession : public QObject {
  Q_OBJECT

 public:
  AlbumSession(PuzzleEngine& engine, SavedGameStore& album, ThumbnailCache& thumbnails, QObject* parent = nullptr);
  ~AlbumSession() override;

  // Loads `game` into the engine and opens it as its latest play (the
  // album's copy may be older: the autosave wrote the file meanwhile, or a
  // play left is still being written). The board, clock and flags load at
  // once; a history left in a long file is built on the pool and adopted by
  // the engine when it arrives, the moves made meanwhile on top of it; a
  // history that cannot be read is kept aside and told (see saveFailed). A
  // game still open ends: the load has saved its play if the engine still
  // held it, and a game that had replaced it is saved as a new album game.
  // Returns why the game could not be opened ("Could not open the game: …"),
  // or none; the engine and the session are then as they were.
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
  // saved back, `picture` (PNG bytes) first as its grid image, written in
  // the background (sidecar_files.h; a failure is told by saveFailed). The
  // album shows the game saved at once and its file is written in the
  // background (SavedGameStore::saveBack), written again until it is there; a history
  // still being built is not waited for. Returns the game saved; null when
  // none was open or the engine holds no puzzle (the album keeps the game as
  // it was).
  SavedGameRef leave(const std::optional<QByteArray>& picture);
  // At quit, after the games open were left: waits until every play is on
  // disk, or failed once more; returns those that are not.
  std::vector<GameFiles::Unsaved> writeUnsavedPlay();
  // Ends the open game without a save-back (no screen came to show it).
  void abandon();
  // The puzzle that replaced the opened one in the engine is the album game
  // `game` (a puzzle imported from the game screen, saved in the album as
  // it was loaded): its play is saved as that game, with its uuid, level,
  // kind and origin, until another puzzle replaces it. Nothing changes
  // while the engine still holds the game opened.
  void replacedBy(const SavedGameRef& game);

  // A game file from this size on has its history built on the pool; a
  // shorter one is built at once, in a few milliseconds. Tests lower it.
  void setHistoryOffThreadBytes(qsizetype bytes) { historyOffThreadBytes_ = bytes; }

  // The player's texts for a play that could not be written, and for a
  // history that could not be read.
  static QString saveFailureText(const QString& gameName, const QString& failure);
  static QString historyDamageText(const SavedGame& game, const GameFiles::BuiltHistory& built);
  // The player's text for a play of a game that was deleted meanwhile.
  static QString deletedText(const QString& gameName);
  // The games folder as the player reads it (the home folder as "~"), and
  // the system's reason in a stored file's failure ("Could not write <file
  // name>: <reason>"): the player is told the game and the folder, not the
  // file.
  static QString folderForPlayer();
  static QString reasonOf(const QString& failure);

 Q_SIGNALS:
  // A write of a play failed (once until one succeeds), or left out the
  // oldest undo steps (once a play), or the history in its file could not
  // be read; `message` is the player's text, `opened` the uuid of the game
  // as it was opened.
  void saveFailed(const QString& message, const QString& opened);

 private:
  struct Opened;

  SavedGameRef _gameInPlay(Opened& opened);
  // The history built from the file arrived, for the opening `serial`.
  void _historyBuilt(quint64 serial, const QString& opened, const SavedGameRef& game,
                     const GameFiles::BuiltHistory& built);
  void _saveBeforeReplace();
  // Saves the game left or replaced in the engine; `asked` is the uuid it
  // was opened as.
  void _saveBack(const SavedGameRef& game, const QString& asked);
  // Emits saveFailed for the open game.
  void _tell(const QString& message);
  void _playFailed(const QString& uuid, const QString& reason);
  void _playSuperseded(const QString& uuid, const QString& reason);
  // Tells a play's fate when its game is in play, or was saved from here.
  void _tellPlay(const QString& uuid, QString (*text)(const QString& name, const QString& reason),
                 const QString& reason);
  // Whether the game of that uuid is the one in play (opened, or the
  // puzzle that replaced it).
  bool _inPlay(const QString& uuid) const;
  // Tells the first write of a play that left out undo steps.
  void _historyShortened(const QString& uuid);
  // Ends the open game's autosave and its watch on the engine.
  void _stopWatching();

  PuzzleEngine& engine_;
  SavedGameStore& album_;
  ThumbnailCache& thumbnails_;
  std::unique_ptr<Opened> open_;
  qsizetype historyOffThreadBytes_ = 1 << 20;
  quint64 openSerial_ = 0;  // counts the openings: a late history is adopted only by its own
  std::set<QString> shortenedTold_;  // the games whose play was told of undo steps left out
  // The games saved from here, by uuid: the game as the player knows it
  // (playerNameOf) and the uuid it was opened as, which a later message names.
  struct Saved {
    QString name;
    QString asked;
  };
  std::map<QString, Saved> saved_;
};
