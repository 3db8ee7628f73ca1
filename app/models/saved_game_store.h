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
// every file is read and written as stored_files.h describes.
// Only canonical lower-case uuids become file names; a game file whose uuid
// is anything else, or differs from its file name, is not loaded.
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/models/saved_game.h"
#include "app/models/stored_files.h"

class SavedGameStore : public QObject {
  Q_OBJECT

 public:
  // Combination key ("<map code>_<rule code>_<level code>") -> uuid.
  using ExemplarMap = std::vector<std::pair<QString, QString>>;

  explicit SavedGameStore(QObject* parent = nullptr);
  // Waits for the background writes and a load still running.
  ~SavedGameStore() override;

  // The album; after a load newest first, a game saved since then stands last.
  const std::vector<SavedGameRef>& games() const { return games_; }
  const ExemplarMap& exemplars() const { return exemplars_; }
  // Game files per board kind, by the index 2 x map type + rule.
  using KindCounts = std::array<int, 4>;
  // The number of games of the board kind: while a load parses the files,
  // the files whose first bytes name that kind; else the album's games of
  // it. A file the full read skips drops out once the album arrives. New
  // games whose batch is still being written (addAllWhenWritten) count too.
  int kindCount(SudokuMapType mapType, SudokuAdjType adjType) const;

  // Reads every game file and the exemplars off the UI thread, then replaces
  // the album and notifies. Files that cannot be read as games are skipped;
  // those larger than the reader takes are then told (gameFilesTooLarge).
  // Before it parses the files, the load reads the first bytes of each and
  // notifies the board kinds they name (kindCount), so the counts show long
  // before the histories are parsed.
  // The future fails, with the album unchanged, when the games folder cannot
  // be created or listed.
  QFuture<void> load();

  // The operations below return none on success, else the reason, and then
  // leave the album as it was and do not notify.

  // Writes the game's file, then replaces the album game of that uuid (or
  // appends the game) and notifies. Only the background writes of that
  // game come first; those of other games go on.
  std::optional<QString> save(SavedGameRef game);
  // Writes the game's file on the store's writer thread, leaving the album
  // in memory as it is: the autosave of the game being played. At most one
  // write of a game waits: a newer one takes the place of a write not yet
  // started, so the file never falls behind the play by more than the write
  // running. Writes of a game run in call order, and save() waits for those
  // of its game started before it, so an older state never lands over a
  // newer one. Every write records where the game's history now stands in
  // the file (GameHistory::storedAt). The outcome is told by
  // backgroundSaved or backgroundSaveFailed.
  // A long game (its file of kPlayJournalFromBytes or more) whose file
  // holds the steps the play starts from, as this writer wrote it or as the
  // play's history was built from it (rememberBuiltHistory), is written as
  // a play journal beside its file: only what the file does not hold. The
  // file is written whole, the journal joined in and removed, once the
  // journal would be larger than a quarter of the file or
  // kMaxPlayJournalBytes; the journal still goes first when it is no larger
  // than that bound.
  void saveInBackground(SavedGameRef game);
  // The game's history as it was built from its file `at` when the game
  // was opened: the autosaves of its play keep the file's steps in the file
  // and write only those made on top of them.
  void rememberBuiltHistory(const QString& uuid, const GameHistory::Location& at, GameHistory::Stacks stacks);
  // What a save-back is told with, on the UI thread: none, or why the write
  // failed.
  using SaveBackDone = std::function<void(const std::optional<QString>& failure)>;
  // The save-back of a game left: replaces the album game of that uuid (or
  // appends the game) and notifies at once, and writes the game's file on
  // the writer thread, in the place of a background write of it still
  // waiting, after the write running. Once the file holds it, the album
  // keeps the game's history in the file and lets its entries go, and the
  // entry texts kept for the autosave are let go. A long game's play goes
  // first to its journal, which is quick, then to the whole file. `done` is
  // called when the write ended; a save-back that a newer one replaces
  // before its write starts is not told.
  void saveBack(SavedGameRef game, SaveBackDone done);
  // Writes the game's file on the writer thread as a save-back does, the
  // album left as it is: a play that the album shows already, written
  // again after a write of it failed. `done` as for saveBack.
  void writeAgain(SavedGameRef game, SaveBackDone done);
  // Each game's outcome, in order: none, or why its file was not written.
  using BatchDone = std::function<void(const std::vector<std::optional<QString>>& failures)>;
  // save() of new games with their files written together on the writer
  // thread, after the writes queued before, and synced as one
  // (writeStoredFiles): the games seeded at a first start. From this call on
  // they count in kindCount, so the counts show at once, long before the
  // files are on disk; once the batch is written, the album takes every game
  // whose file was written and notifies once, and a game whose write failed
  // drops out of the counts. `done` is told on the UI thread after that.
  // The writing begins once `after` has finished (other writes wait behind
  // it): the seeding's queue files, which must no longer hold the games'
  // puzzles when the games are on disk.
  void addAllWhenWritten(std::vector<SavedGameRef> games, BatchDone done,
                         QFuture<void> after = QtFuture::makeReadyFuture());
  // The game as its file holds it now, read as the load reads it; null when
  // there is no such file or it cannot be read as that game (the log says
  // why). The background writes of the game queued before come first (those
  // of other games go on). `read`, when given, receives the file's content,
  // which builds the game's history without reading the file again
  // (GameHistory::sourceIn).
  SavedGameRef readStored(const QString& uuid, QByteArray* read = nullptr);
  // The same for a game of the album, `known`, without reading the file
  // whole while it still holds that game as it was read (the album's copy,
  // and what this store last wrote there, know where its history stands):
  // then `known` itself, after a read of its few bytes outside the history.
  // `source`, when given, receives where the history of the game returned
  // is built from: the file held open, or the content read whole (null
  // for a held history).
  SavedGameRef latestOf(const SavedGameRef& known, GameHistory::SourceRef* source = nullptr);
  // Returns when every background write has finished.
  void waitForBackgroundWrites();

  // What every game file is written with; writeStoredFile unless replaced
  // (by a test, before the first write). Called on the writer thread too.
  using FileWriter = std::function<std::optional<QString>(const QString& path, const QByteArray& content)>;
  void setFileWriter(FileWriter writer) { fileWriter_ = std::move(writer); }
  // What the files of addAllWhenWritten are written with, on the writer
  // thread: one outcome for each file, in order, as writeStoredFiles gives
  // them; writeStoredFiles unless replaced (by a test, before the first
  // write).
  using FilesWriter = std::function<std::vector<std::optional<QString>>(const std::vector<StoredFileWrite>& files)>;
  void setFilesWriter(FilesWriter writer) { filesWriter_ = std::move(writer); }
  // Runs on the reader thread in every load, after the early counts are
  // posted and before the files are parsed: a test holds the parse there.
  void setBeforeParse(std::function<void()> hold) { beforeParse_ = std::move(hold); }
  // The largest game file written (SavedGame::toFileText); the reader's
  // bound, kMaxStoredGameBytes, unless lowered (by a test, before the first
  // write).
  void setMaxGameFileBytes(qint64 bytes) { maxGameFileBytes_ = bytes; }
  // The file size from which a play is written as a journal, and the
  // largest journal; kPlayJournalFromBytes and kMaxPlayJournalBytes unless
  // changed (by a test, before the first write).
  void setPlayJournalBytes(qint64 fromFileBytes, qint64 maxBytes) {
    journalFromBytes_ = fromFileBytes;
    maxJournalBytes_ = maxBytes;
  }
  static constexpr qint64 kPlayJournalFromBytes = 1024 * 1024;
  static constexpr qint64 kMaxPlayJournalBytes = 4 * 1024 * 1024;
  // Removes the game's file, grid images, album entry and exemplar entries,
  // rewrites exemplars.json and notifies. A game without a file is still
  // removed from memory. Its writes still waiting are dropped, and the one
  // running ends first; its play journal goes too.
  std::optional<QString> deleteGame(const QString& uuid);
  // Replaces the game's grid image by `png`, named by the signature.
  std::optional<QString> saveGridImage(const QString& uuid, qint64 thumbSig, const QByteArray& png);
  // Deletes every grid image of the game; single files that cannot be
  // deleted are passed over.
  std::optional<QString> deleteGridImage(const QString& uuid);

  // Records the slot's exemplar; notifies and rewrites exemplars.json only
  // when it changes. A failed write keeps the exemplar in memory and is
  // announced by exemplarsSaveFailed, once until a write succeeds again.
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
  // A background write of the game ended; emitted on the writer thread.
  void backgroundSaved(const QString& uuid);
  void backgroundSaveFailed(const QString& uuid, const QString& reason);
  // A write of the game left out its oldest undo steps, or the file would
  // have been too large to read (SavedGame::toFileText); emitted on the
  // thread of the write, the writer thread for background writes.
  void historyShortened(const QString& uuid);
  // Game files that a load skipped because they are larger than the reader
  // takes (kMaxStoredGameBytes), by file name, each named once in the
  // store's life; emitted after the load's album arrived.
  void gameFilesTooLarge(const QStringList& fileNames);

 private:
  // An exemplars.json that the load could not read whole is kept beside
  // itself as "exemplars.json.damaged" before it is written over.
  void _saveExemplars();
  // Runs on the writer thread: writes the waiting games until none is left.
  void _writeWaitingGames();
  void _queueWrite(SavedGameRef game, SaveBackDone done);
  // Returns once no write of the game waits or runs: its file holds the
  // newest play queued.
  void _waitForWritesOf(const QString& uuid);
  // Writes the game's file; once written, the game's history stands there.
  // `texts` is given on the writer thread, which then remembers the entries
  // written for the journals of the play.
  std::optional<QString> _writeStored(const SavedGame& game, EntryTexts* texts);
  // On the writer thread: the play as a journal on top of the game's file,
  // or the whole file; `lastOfPlay` writes the whole file, after the
  // journal.
  std::optional<QString> _writePlay(const SavedGame& game, bool lastOfPlay);
  struct PlayOnFile;
  // How the game's play stands on its file: none unless the file is long
  // and holds, as it stands on disk now, the steps the play keeps.
  std::optional<PlayOnFile> _playOnFile(const SavedGame& game, const QString& path);
  // After a whole write of the game's file: the history stands there, the
  // file's entries are those of `entries` when given, and the journal,
  // older than the file now, is removed.
  void _wroteWhole(const SavedGame& game, const QString& path, const QByteArray& content, const StackSpans& spans,
                   std::optional<GameHistory::Stacks> entries);
  // The same for the last write of a play: the entry texts kept are let go.
  std::optional<QString> _writeLastOfPlay(const SavedGame& game);
  // Replaces the album game of that uuid, or appends the game, and notifies.
  void _putInAlbum(SavedGameRef game);
  // Emits gameFilesTooLarge for the files of `skipped` not told before.
  void _tellTooLarge(const QStringList& skipped);
  // Runs on the writer thread: the files of addAllWhenWritten.
  std::vector<std::optional<QString>> _writeNewGames(const std::vector<SavedGameRef>& games);

  std::vector<SavedGameRef> games_;
  ExemplarMap exemplars_;
  FileWriter fileWriter_ = writeStoredFile;
  QThreadPool writer_;  // one thread: the background writes, in call order
  // Standard ones, whose waits ThreadSanitizer follows (the distribution's
  // Qt hides the unlock inside a wait from it).
  std::mutex waitingMutex_;
  struct Waiting {
    SavedGameRef game;  // the newest play to write
    SaveBackDone done;  // set for a save-back
  };
  std::map<QString, Waiting> waiting_;       // under waitingMutex_: uuid -> its write
  bool writing_ = false;                     // under waitingMutex_: a writer task runs or is queued
  QString writingUuid_;                      // under waitingMutex_: of the write running
  std::condition_variable written_;          // a write ended
  EntryTexts entryTexts_;  // of the game written last; the writer thread's
  // What each game's file holds as this run last wrote it or built a
  // history from it, with its entries while they are known.
  struct FileStacks {
    GameHistory::Location at;
    std::optional<GameHistory::Stacks> entries;
  };
  std::mutex fileStacksMutex_;
  std::map<QString, FileStacks> fileStacks_;  // under fileStacksMutex_
  qint64 journalFromBytes_ = kPlayJournalFromBytes;
  qint64 maxJournalBytes_ = kMaxPlayJournalBytes;
  std::function<void()> beforeParse_;
  std::optional<KindCounts> earlyKindCounts_;  // from a load's first pass, until its album arrives
  QThreadPool reader_;  // one thread: the loads, outside the pool that parses the files
  QString exemplarsDamage_;  // why the stored file could not be read, until it is kept aside
  bool exemplarsSaveFailing_ = false;
  qint64 maxGameFileBytes_ = kMaxStoredGameBytes;
  std::set<QString> toldTooLarge_;  // the file names gameFilesTooLarge named
  FilesWriter filesWriter_ = [](const std::vector<StoredFileWrite>& files) { return writeStoredFiles(files); };
  KindCounts adding_{};  // games of each kind whose batch is still being written
};

// "<uuid>.<thumbSig>.png": the grid image of a game in its current state.
QString gridImageFileName(const QString& uuid, qint64 thumbSig);
