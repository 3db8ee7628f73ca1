// The album: every saved game, one file per game in the games folder, kept
// in memory for the album screens; the exemplar of every album slot (the game
// that stands for a map type, diagonal rule and level on the browsing
// screens); and each game's grid image, the picture of its board as last
// played.
//
// Files in the games folder:
//   <uuid>.kvrjson         one game (SavedGame::toJson, compact UTF-8 JSON)
//   exemplars.json         combination key -> uuid, in insertion order
//   <uuid>.<thumbSig>.png  the game's grid image, at most one per game
//   <uuid>.kvrplay         the play of a long game on top of its file, while
//                          it is played (play_journal.h)
// Game files and exemplars.json are replaced atomically (a temporary file,
// then a rename), so a crash or a full disk never destroys the only copy;
// every file is read and written as stored_files.h describes. The game files
// and their journals are read and written only by their owner, GameFiles.
// Only canonical lower-case uuids become file names; a game file whose uuid
// is anything else, or differs from its file name, is not loaded.
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/models/game_files.h"
#include "app/models/saved_game.h"
#include "app/models/stored_files.h"

class SavedGameStore : public QObject {
  Q_OBJECT

 public:
  // Combination key ("<map code>_<rule code>_<level code>") -> uuid.
  using ExemplarMap = std::vector<std::pair<QString, QString>>;

  explicit SavedGameStore(QObject* parent = nullptr);
  ~SavedGameStore() override;

  // The album; after a load newest first, a game saved since then stands last.
  const std::vector<SavedGameRef>& games() const { return games_; }
  const ExemplarMap& exemplars() const { return exemplars_; }
  // Game files per board kind, by the index 2 x map type + rule.
  using KindCounts = GameFiles::KindCounts;
  // The number of games of the board kind: while a load parses the files,
  // the files whose first bytes name that kind; else the album's games of
  // it. A file the full read skips drops out once the album arrives. New
  // games whose batch is still being written (addAllWhenWritten) count too.
  int kindCount(SudokuMapType mapType, SudokuAdjType adjType) const;

  // Reads every game file and the exemplars off the UI thread, then replaces
  // the album and notifies. Files that cannot be read as games are skipped
  // and left as they are; those larger than the reader takes are then told
  // (gameFilesTooLarge), the others read but not as games too
  // (gameFilesUnreadable), and so are the plays whose journal could not be joined into their file
  // (playJournalsKeptAside). Before it parses the files, the load reads the
  // first bytes of each and notifies the board kinds they name (kindCount),
  // so the counts show long before the histories are parsed.
  // The future fails, with the album unchanged, when the games folder cannot
  // be created or listed.
  QFuture<void> load();

  // What a save's caller hears on the UI thread: none once the game's file
  // is written, else why it is not.
  using Saved = std::function<void(const std::optional<QString>& failure)>;
  // Replaces the album game of that uuid (or appends the game) and notifies
  // at once; its file is written whole on the writer thread, never on the
  // calling one, and `done` hears the outcome. When the write fails, a new
  // game (one the album did not hold) leaves the album again, its write
  // given up, unless it is held in play (setHeldInPlay); that one, and a
  // rewrite of an album game, stay, and the file is written again until it
  // holds the game, as for any play (playFailed tells it). Returns none,
  // else why the game was not taken (not a game name, a game removed); then
  // the album stays as it was, nobody is notified and `done` is not called.
  std::optional<QString> save(SavedGameRef game, Saved done = {});
  // Whether a play of the game is held by whoever plays it (the game being
  // played, or left and being saved back): a failed save of it is kept.
  void setHeldInPlay(std::function<bool(const QString& uuid)> held) { heldInPlay_ = std::move(held); }
  // The autosave of the game being played: its play goes to its file on the
  // writer thread (GameFiles::put), the album in memory left as it is.
  void putPlay(SavedGameRef play, GameFiles::Done done = {});
  // The play of a game left: the album shows it at once (it replaces the
  // album game of that uuid, or is appended) and notifies; its file is
  // written whole on the writer thread. `done` hears when the play is on
  // disk or first failed to be written (it is then written again until it
  // is); once the file holds it, the album keeps its history in the file
  // and lets the entries go.
  void saveBack(SavedGameRef play, GameFiles::Done done = {});
  // Each game's outcome, in order: none, or why its file was not written.
  using BatchDone = GameFiles::BatchDone;
  // save() of new games with their files written together on the writer
  // thread and synced as one: the games seeded at a first start. From this
  // call on they count in kindCount, so the counts show at once, long before
  // the files are on disk; once the batch is written, the album takes every
  // game whose file was written and notifies once, and a game whose write
  // failed drops out of the counts. `done` is told on the UI thread after
  // that. The writing begins once `after` has finished: the seeding's queue
  // files, which must no longer hold the games' puzzles when the games are
  // on disk.
  void addAllWhenWritten(std::vector<SavedGameRef> games, BatchDone done,
                         QFuture<void> after = QtFuture::makeReadyFuture());
  // The latest play of the album game `known`: the newest this run put or
  // wrote, else `known` itself; null for a game removed (or being removed).
  SavedGameRef latestOf(const SavedGameRef& known) const;
  // Whether a removal of the game was asked in this run and has not failed.
  bool isRemoved(const QString& uuid) const;
  // The owner of the game files, for the histories left in them.
  GameFiles& files() { return files_; }
  // At quit: waits until every play put is on disk (a journal that holds it
  // is enough), or has failed once more; returns the plays that are not.
  std::vector<GameFiles::Unsaved> flush() { return files_.flush(); }
  // The games whose latest play is not on disk.
  std::vector<GameFiles::Unsaved> unsavedPlays() const { return files_.unsavedPlays(); }
  // Returns when nothing is being written or built.
  void waitForBackgroundWrites() { files_.waitUntilIdle(); }

  // What every game file and journal is written with, and the files of a
  // batch of new games (tests replace them before the first write).
  void setFileWriter(GameFiles::FileWriter writer) { files_.setFileWriter(std::move(writer)); }
  void setFilesWriter(GameFiles::FilesWriter writer) { files_.setFilesWriter(std::move(writer)); }
  // Runs on the writer thread in every load, after the early counts are
  // posted and before the files are parsed: a test holds the parse there.
  void setBeforeParse(std::function<void()> hold) { beforeParse_ = std::move(hold); }
  // The owner's bounds (GameFiles::Limits), changed by tests before the
  // first write.
  void setLimits(const GameFiles::Limits& limits) { files_.setLimits(limits); }

  // Removes the game's album entry and exemplar entries at once and
  // notifies; its file and journal are removed on the writer thread, and
  // nothing writes the game again (its play not yet on disk is dropped).
  // Once the files are gone its grid images go too, the album never lists
  // it again, and `done` hears none; when the files cannot be removed, the
  // game is back in the album with its newest play, and `done` hears why.
  void deleteGame(const QString& uuid, std::function<void(std::optional<QString>)> done = {});

  // Records the slot's exemplar; notifies and rewrites exemplars.json only
  // when it changes, on the files' own thread (sidecar_files.h). A failed
  // write keeps the exemplar in memory and is announced by
  // exemplarsSaveFailed, once until a write succeeds again.
  void setExemplar(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty, const QString& uuid);
  // The recorded exemplar while its game is in the album, else the slot's
  // first album game; null when the slot has none.
  SavedGameRef exemplarFor(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty) const;
  // The first level's exemplar (levels 0 to 9) whose game is in the album,
  // else the first album game of the map type and rule; null when none.
  SavedGameRef typeExemplarFor(SudokuMapType mapType, SudokuAdjType adjType) const;

 Q_SIGNALS:
  void changed();
  // "Could not write exemplars.json: <the system's reason>".
  void exemplarsSaveFailed(const QString& reason);
  // A play of the game could not be written (the first failure since its
  // last success), or reached the disk after failures.
  void playFailed(const QString& uuid, const QString& reason);
  void playRecovered(const QString& uuid);
  // A play of the game was not written: its file holds another program's
  // state now, which the play does not stand on.
  void playSuperseded(const QString& uuid, const QString& reason);
  // A write of the game left out its oldest undo steps: with them its file
  // would have been too large to read.
  void historyShortened(const QString& uuid);
  // Game files that a load skipped because they are larger than the reader
  // takes (kMaxStoredGameBytes), by file name, each named once in the
  // store's life; emitted after the load's album arrived.
  void gameFilesTooLarge(const QStringList& fileNames);
  // Game files that a load read but skipped, as they do not read as games
  // (damaged, or not written by this program), by file name, each named
  // once in the store's life; emitted after the load's album arrived.
  void gameFilesUnreadable(const QStringList& fileNames);
  // The games whose play journal a load kept aside, as the player knows
  // them (playerNameOf); emitted after the load's album arrived.
  void playJournalsKeptAside(const QStringList& games);

 private:
  // An exemplars.json that the load could not read whole is kept beside
  // itself as "exemplars.json.damaged" before it is written over.
  void _saveExemplars();
  // Replaces the album game of that uuid, or appends the game.
  void _putInAlbum(SavedGameRef game);
  // Takes the game of a failed save out again: out of the album, its write
  // given up (a file that a retry wrote meanwhile is removed, off this
  // thread). When the removal fails the game is back, as it is on disk.
  void _withdraw(const SavedGameRef& game);
  // The files of `skipped` not in `told` before, now added to it.
  static QStringList _untold(const QStringList& skipped, std::set<QString>& told);

  std::vector<SavedGameRef> games_;
  ExemplarMap exemplars_;
  GameFiles files_;
  std::function<void()> beforeParse_;
  std::function<bool(const QString& uuid)> heldInPlay_;
  std::optional<KindCounts> earlyKindCounts_;  // from a load's first pass, until its album arrives
  QString exemplarsDamage_;  // why the stored file could not be read, until it is kept aside
  bool exemplarsSaveFailing_ = false;
  std::set<QString> toldTooLarge_;    // the file names gameFilesTooLarge named
  std::set<QString> toldUnreadable_;  // the file names gameFilesUnreadable named
  KindCounts adding_{};  // games of each kind whose batch is still being written
  std::set<QString> removing_;  // the games whose removal runs
};

// "<uuid>.<thumbSig>.png": the grid image of a game in its current state.
QString gridImageFileName(const QString& uuid, qint64 thumbSig);
