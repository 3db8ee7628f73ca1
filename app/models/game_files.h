// The one owner of the album's game files during a run. Every read and write
// of a game's "<uuid>.kvrjson" and of the play journal beside it
// ("<uuid>.kvrplay", play_journal.h) is made here, on the owner's own writer
// thread (the start's load and journal join included, their reads spread on
// the pool while the writer waits for them). The owner trusts only what it
// read or wrote itself: before it writes a journal or writes over a file it
// looks at the file (size, change time, inode) and reads it again where that
// is not what it knows, and after any failure it knows nothing of the file
// until it has read it again. So a file another program changed is never
// written over unread, and a journal goes only beside the file it names.
//
// For each game it holds, in a record that only the writer thread reads or
// writes (game_files.cpp):
// - the state of its file on disk, one of: not known (not read in this run,
//   or after a failure), known at an exact state (revision, raised by every
//   whole write, 0 for a file written by no revision-counting writer; size
//   and digest; and what a stat saw then), known with the journal beside
//   it, or failed (the reason and the retry);
// - the entries whose text the file holds, by identity, once known (the
//   owner wrote them, or built them from the file).
// What other threads hand it for a game, and ask of it, is kept apart under
// the owner's lock: the newest play not yet on disk and who waits for it,
// the newest play on disk, its last failure, and a removal asked or done.
//
// The rest of the program asks and hears back on the UI thread: put a play
// (the autosave's and the one at leaving alike; a newer play takes the place
// of one not yet written), add new games, remove a game, the latest play of a
// game, its history built from the file, and the flush at quit.
//
// A long game's play goes to its journal while the file holds the steps it
// stands on: a few kilobytes a move instead of the whole history. The file
// is written whole, the journal joined in, when the journal grows past its
// share, and at the end of a play (the journal first when it is quick to
// write, so a stop during the long write loses nothing). A journal that
// cannot be written never keeps the play from the game file: it is written
// whole instead.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/models/game_history.h"
#include "app/models/play_journal.h"
#include "app/models/saved_game.h"
#include "app/models/stored_files.h"

class GameFiles : public QObject {
  Q_OBJECT

 public:
  inline static const QString kGameFileSuffix = QStringLiteral(".kvrjson");

  // What every game file and journal is written with (writeStoredFile,
  // given the owner's stop flag), and the files of a batch of new games
  // (writeStoredFiles); tests replace them before the first write.
  using FileWriter =
      std::function<std::optional<QString>(const QString& path, const QByteArray& content, const std::atomic<bool>* stop)>;
  using FilesWriter = std::function<std::vector<std::optional<QString>>(const std::vector<StoredFileWrite>& files)>;
  // What reads every game file and journal (readStoredFile), removes them
  // (removeStoredFile) and puts the folder's entries on disk again after a
  // failure (syncStoredFolder); tests replace them before the first use.
  using FileReader = std::function<StoredFileRead(const QString& path, qint64 maxBytes)>;
  using FileRemover = std::function<std::optional<QString>(const QString& path)>;
  using FolderSync = std::function<std::optional<QString>(const QString& folder)>;

  struct Limits {
    qint64 maxGameFileBytes = kMaxStoredGameBytes;
    // A play of a game whose file is this long or longer goes to a journal.
    qint64 journalFromBytes = 1024 * 1024;
    // The largest journal; one past a quarter of its file or this size has
    // the file written whole.
    qint64 maxJournalBytes = 4 * 1024 * 1024;
    // A failed write of a play is made again after this long.
    int retryMs = 3000;
  };

  explicit GameFiles(QObject* parent = nullptr);
  // Writes what is queued, except that a long write whose play a journal
  // already holds is cut short (the next start joins the journal), and a
  // play that failed is not tried again: quitting leaves its file as it is.
  ~GameFiles() override;

  void setLimits(const Limits& limits) { limits_ = limits; }
  // The writers, the remover and the folder sync are used on the writer
  // thread alone, so a new one takes their place there, in order with what
  // is queued: the writes asked for before it (a save() returns before its
  // file is written) still use the old one.
  void setFileWriter(FileWriter writer);
  void setFilesWriter(FilesWriter writer);
  void setFileReader(FileReader reader) { fileReader_ = std::move(reader); }
  void setFileRemover(FileRemover remover);
  void setFolderSync(FolderSync sync);
  // Told on the UI thread when the file of the game was written whole with
  // the play `put`: `inFile` is that play with its history left in the file,
  // which the album may now keep instead of the entries.
  using WroteWhole = std::function<void(const SavedGameRef& put, const SavedGameRef& inFile)>;
  void setWroteWholeListener(WroteWhole listener) { wroteWhole_ = std::move(listener); }

  // --- The start

  using KindCounts = std::array<int, 4>;  // by the index 2 x map type + rule
  struct Album {
    std::optional<QString> failure;  // the folder could not be made or listed
    std::vector<SavedGameRef> games;  // newest first
    QStringList tooLarge;             // game files skipped for their size
    QStringList unreadable;           // game files skipped, left as they are: they do not read as games
    // The games whose journal was kept aside, "<uuid>.kvrplay.damaged",
    // their files left as they were: "<board kind> <level>" each.
    QStringList journalsKeptAside;
    StoredFileRead exemplars;  // exemplars.json, read here too: the store parses it
  };
  // Reads the games folder on the writer thread, before anything else there:
  // leftover journals are joined into their files (only into the very state
  // of the file each names, and only once the joined text reads as that
  // game; otherwise the file stays as it is and the journal is kept aside),
  // then every game file is read, on the background pool. `counted` receives
  // the board kinds the files' first bytes name before they are parsed, on
  // the UI thread; `beforeParse` runs on the writer thread then (a test holds
  // the parse there). `done` receives the album on the UI thread.
  void load(std::function<void(KindCounts)> counted, std::function<void()> beforeParse,
            std::function<void(Album)> done);

  // --- Plays

  struct Outcome {
    std::optional<QString> failure;  // why the play is not on disk yet
    bool deleted = false;            // the game was removed first
    // The play was not written: its file holds another state now (another
    // program's), which the play does not stand on; `failure` says so.
    bool superseded = false;
  };
  using Done = std::function<void(const Outcome&)>;
  enum class PlayKind {
    ongoing,   // an autosave: a journal is enough, the clock alone waits a while
    finished,  // the play ends (leaving, a replacement): the file is written whole
  };
  // Puts the newest play of its game: it takes the place of one not yet
  // written. `done` hears on the UI thread once the play (or a newer one) is
  // on disk, or the first failure to write it; a failed play stays and is
  // written again every retryMs, until a newer one or a removal takes its
  // place. An ongoing play that differs from the last one put only in its
  // clock is written once kClockOnlySeconds have passed on that clock.
  static constexpr int kClockOnlySeconds = 30;
  void put(SavedGameRef play, PlayKind kind, Done done = {});
  // Writes new games, each a file of its own, synced as one, on the writer
  // thread after what is queued there, and tells `done` on the UI thread.
  // Each game's outcome, in order: none, or why its file was not written.
  using BatchDone = std::function<void(const std::vector<std::optional<QString>>& failures)>;
  void addNew(std::vector<SavedGameRef> games, BatchDone done);
  // Removes the game's journal, then its file, on the writer thread; from
  // this call on nothing writes the game, and once both are gone its play
  // waiting or failed is dropped (whoever waits for it hears "deleted") and
  // it is out for good. `done` hears on the UI thread whether the files are
  // gone; when they are not, the game's newest play stays (it is written
  // again) and comes with the failure.
  using Removed = std::function<void(const std::optional<QString>& failure, const SavedGameRef& newest)>;
  void remove(const QString& uuid, Removed done);

  // The newest play of the game this run put or wrote (null when there is
  // none: the album's copy is the latest then), or that it was removed.
  struct Latest {
    SavedGameRef play;
    bool deleted = false;
  };
  Latest latestPlay(const QString& uuid) const;
  // A play not on disk, as it was put, and why (none while it is written).
  struct Unsaved {
    SavedGameRef play;
    std::optional<QString> failure;
  };
  std::vector<Unsaved> unsavedPlays() const;

  // --- Histories

  struct BuiltHistory {
    GameHistory::Stacks stacks;
    QString damage;                 // why the history could not be built whole
    std::optional<QString> kept;    // the copy of the file then kept beside it
    // The file holds another state than the one asked for (another program
    // put it there): the game as the file holds it now, its history in the
    // file; `stacks` is empty then.
    SavedGameRef current;
  };
  // Builds the history left in the game's file at `at` on the background
  // pool, from the file's bytes read on the writer thread, and tells `done`
  // on the UI thread. The owner learns the file's entries from it.
  void buildHistory(const QString& uuid, const GameHistory::InFile& at, std::function<void(BuiltHistory)> done);
  // What builds a history from the bytes of its file `path` (the one below
  // unless a test holds it); called on the pool, or on the calling thread
  // of buildHistoryNow.
  using HistoryBuilder =
      std::function<BuiltHistory(const QString& path, const QByteArray& text, const GameHistory::InFile& at)>;
  static BuiltHistory buildFrom(const QString& path, const QByteArray& text, const GameHistory::InFile& at);
  void setHistoryBuilder(HistoryBuilder builder) { historyBuilder_ = std::move(builder); }
  // The same at once on the calling thread, for a short file; none when a
  // write of it is under way or waits.
  std::optional<BuiltHistory> buildHistoryNow(const QString& uuid, const GameHistory::InFile& at);
  // Told on the UI thread with the game as its file holds it, when the owner
  // found the file changed by another program and read it again.
  void setFileReadListener(std::function<void(const SavedGameRef& current)> listener) {
    fileRead_ = std::move(listener);
  }

  // --- Quit

  // Waits until every play put is on disk (a journal that holds it is
  // enough; the next start joins it), or has failed since this call;
  // returns the plays that are not on disk.
  std::vector<Unsaved> flush();
  // Waits until nothing is queued or being written, a history built only
  // while a write waits for it (tests and benchmarks).
  void waitUntilIdle();

 Q_SIGNALS:
  // Emitted from the writer thread (connect queued).
  // A play's first failure since its game's last success.
  void playFailed(const QString& uuid, const QString& reason);
  // A play reached the disk after failures.
  void playRecovered(const QString& uuid);
  // A play was not written: its file holds another program's state now.
  void playSuperseded(const QString& uuid, const QString& reason);
  // A write left out the game's oldest undo steps: with them its file would
  // be too large to read.
  void historyShortened(const QString& uuid);

 public:
  // The writer thread's record of one game (game_files.cpp).
  struct Record;

 private:
  struct Mail;
  struct WriteResult;
  struct Looked;

  // Runs on the writer thread: tasks in order, and failed plays again at
  // their time.
  void _run();
  void _queue(std::function<void()> task);
  void _queuePlayWrite(const QString& uuid, Mail& mail);  // under mutex_
  Mail& _mail(const QString& uuid);  // under mutex_
  // The writer thread's own.
  Record& _record(const QString& uuid);
  // Makes the record true to the file now: a stat, and a read where the
  // stat is not what the record knows (or it knows nothing).
  Looked _look(Record& record, const QString& uuid);
  void _failed(Record& record, const QString& reason);
  // Writes the game's play waiting, on the writer thread.
  void _writeWaiting(const QString& uuid);
  // `put` is the play as it was put, `play` the same resolved.
  WriteResult _writePlay(Record& record, const SavedGameRef& put, const SavedGame& play, bool finished);
  // The play with its history held, when it stands on a file state whose
  // entries are now known; else the play itself.
  SavedGameRef _resolved(const Record& record, const SavedGameRef& play) const;
  WriteResult _writeWhole(Record& record, const SavedGameRef& put, const SavedGame& play, bool finished);
  void _wroteWholeFile(Record& record, const SavedGameRef& put, const SavedGame& play, const SavedGame::FileText& file,
                       qint64 revision, std::optional<GameHistory::Stacks> entries, bool finished);
  void _removeJournal(Record& record, const QString& uuid);
  void _builtOnPool(const QString& uuid, const GameHistory::InFile& at, BuiltHistory built);
  // Builds the history from the writer thread's read of the file; a read
  // that fails is made again after retryMs, up to kHistoryReadAttempts.
  static constexpr int kHistoryReadAttempts = 3;
  void _buildHistory(const QString& uuid, const GameHistory::InFile& at, const std::function<void(BuiltHistory)>& done,
                     int attempt);
  void _removeNow(const QString& uuid, const Removed& done);
  std::vector<std::optional<QString>> _writeNewFiles(const std::vector<SavedGameRef>& games);
  Album _loadAlbum(const std::function<void(KindCounts)>& counted, const std::function<void()>& beforeParse);
  void _tell(std::function<void()> call);
  QString _path(const QString& uuid, const QString& suffix) const;

  Limits limits_;
  FileWriter fileWriter_;
  FilesWriter filesWriter_;
  FileReader fileReader_;
  FileRemover fileRemover_;
  FolderSync folderSync_;
  WroteWhole wroteWhole_;
  std::function<void(const SavedGameRef&)> fileRead_;
  HistoryBuilder historyBuilder_ = buildFrom;

  // The records: the writer thread's alone, no lock.
  std::map<QString, Record> records_;

  // What the other threads hand the writer and ask of it: under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;   // a task, a retry time or the end
  std::condition_variable idle_;   // a task or a play's write ended
  std::deque<std::function<void()>> tasks_;
  std::map<QString, Mail> mail_;
  // The next time a failed play is written again, as the writer set it.
  std::optional<std::chrono::steady_clock::time_point> nextRetry_;
  bool running_ = false;           // a task runs
  int buildsOnPool_ = 0;
  bool quitting_ = false;          // flush: a journal is enough
  bool ending_ = false;
  std::atomic<bool> stop_{false};  // cuts a long write short at the end
  std::thread thread_;
};
