#include "app/models/game_files.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/background_pool.h"
#include "app/freed_memory.h"
#include "app/models/games_folder.h"

using nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

QString _noFolder() { return QStringLiteral("Could not create the games folder %1").arg(gamesFolderPath()); }

// The first bytes of a game file hold the fields that name its board kind
// (SavedGame writes them first), within this many bytes.
constexpr qint64 kHeadBytes = 1024;

// Reads the top-level fields before the board's own: the uuid and the codes
// of map type and rule; stops once it has them.
class _HeadReader : public nlohmann::json_sax<ordered_json> {
 public:
  std::optional<std::string> uuid;
  std::optional<std::int64_t> mapType, adjType;

  bool null() override { return _other(); }
  bool boolean(bool) override { return _other(); }
  bool number_integer(number_integer_t n) override { return _number(n); }
  bool number_unsigned(number_unsigned_t n) override {
    return n <= static_cast<number_unsigned_t>(INT32_MAX) ? _number(static_cast<std::int64_t>(n)) : _other();
  }
  bool number_float(number_float_t, const string_t&) override { return _other(); }
  bool string(string_t& text) override {
    if (depth_ == 1 && key_ == "uuid") uuid = text;
    return _other();
  }
  bool binary(binary_t&) override { return _other(); }
  bool start_object(std::size_t) override { return ++depth_, true; }
  bool end_object() override { return --depth_, _other(); }
  bool start_array(std::size_t) override { return ++depth_, true; }
  bool end_array() override { return --depth_, _other(); }
  bool key(string_t& name) override {
    if (depth_ == 1) key_ = name;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool complete() const { return uuid && mapType && adjType; }

 private:
  bool _number(std::int64_t n) {
    if (depth_ == 1 && key_ == "mapType") mapType = n;
    if (depth_ == 1 && key_ == "adjType") adjType = n;
    return _other();
  }
  // Goes on until the three fields are read.
  bool _other() const { return !complete(); }

  int depth_ = 0;
  std::string key_;
};

QString _uuidOfFile(const QFileInfo& info) { return info.fileName().chopped(GameFiles::kGameFileSuffix.size()); }

// The board kind of a game file (2 x map type + rule), read from its first
// bytes: none when those do not name a kind, or the uuid is not the file
// name. A file counted here may still be skipped by the full read.
std::optional<int> _kindOfGameFile(const QFileInfo& info) {
  QFile file(info.filePath());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray head = file.read(kHeadBytes);
  _HeadReader reader;
  ordered_json::sax_parse(head.begin(), head.end(), &reader);
  if (!reader.complete()) return std::nullopt;
  const QString uuid = QString::fromStdString(*reader.uuid);
  if (!isCanonicalUuid(uuid) || uuid != _uuidOfFile(info)) return std::nullopt;
  // As SavedGame reads the codes.
  return 2 * (*reader.mapType <= 0 ? 0 : 1) + (*reader.adjType <= 0 ? 0 : 1);
}

// Whether two plays of a game differ at most in their clock: the same board,
// flags and colours, and the same history (entries are shared and never
// change, so the same entry is the same step; a history left in its file is
// the same at the same revision).
bool _samePlayButClock(const SavedGame& a, const SavedGame& b) {
  if (a.uuid() != b.uuid() || a.puzzleBytes() != b.puzzleBytes() || a.userHasWon() != b.userHasWon() ||
      a.digitAssistant() != b.digitAssistant() || a.checkAnswer() != b.checkAnswer() || a.colorMap() != b.colorMap())
    return false;
  const GameHistory::State& x = a.history().state();
  const GameHistory::State& y = b.history().state();
  if (x.index() != y.index()) return false;
  if (const auto* held = std::get_if<GameHistory::Stacks>(&x)) {
    const auto& other = std::get<GameHistory::Stacks>(y);
    return held->undo == other.undo && held->redo == other.redo;
  }
  if (const auto* in = std::get_if<GameHistory::InFile>(&x))
    return in->revision == std::get<GameHistory::InFile>(y).revision;
  const auto& building = std::get<GameHistory::Building>(x);
  const auto& other = std::get<GameHistory::Building>(y);
  return building.base.revision == other.base.revision && building.top == other.top;
}

// How many of `onFile`, the oldest first, the stack `play` keeps.
std::size_t _keptOf(const std::vector<UndoEntryRef>& play, const std::vector<UndoEntryRef>& onFile) {
  std::size_t kept = 0;
  while (kept < play.size() && kept < onFile.size() && play[kept] == onFile[kept]) ++kept;
  return kept;
}

std::vector<UndoEntryRef> _from(const std::vector<UndoEntryRef>& stack, std::size_t first) {
  return {stack.begin() + static_cast<std::ptrdiff_t>(std::min(first, stack.size())), stack.end()};
}

std::vector<UndoEntryRef> _joined(std::vector<UndoEntryRef> below, const std::vector<UndoEntryRef>& above) {
  below.insert(below.end(), above.begin(), above.end());
  return below;
}

// The history `history` stands for once the file stacks it stands on are
// known to be `built`.
GameHistory::Stacks _withBase(const GameHistory& history, const GameHistory::Stacks& built) {
  if (const auto* building = std::get_if<GameHistory::Building>(&history.state()))
    return {_joined(built.undo, building->top), building->top.empty() ? built.redo : std::vector<UndoEntryRef>{}};
  return built;
}

// A game file as the start found it, read on the pool.
struct _FoundFile {
  QFileInfo info;
  SavedGameRef game;
  qint64 revision = 0;
  std::optional<StackSpans> spans;
  qsizetype size = 0;
  // The state of a file read as it stands, named on the pool: the album's
  // texts are never all held at once.
  std::optional<GameFileState> named;
  StoredFileStat seen;  // a stat of it before it was read
  bool tooLarge = false;
  bool unreadable = false;  // read, but not as a game
  // The journal beside it: what was done, what is to be done with it.
  enum class Journal { none, joined, unwritten, remove, keepAside } journal = Journal::none;
  QString journalWhy;  // for unwritten: why the joined file could not be written
};

// Reads one game file and the journal beside it, on the pool while the
// writer thread waits for it. A journal joined into its file is written
// there at once with `write`, then removed with `remove`, so that no start
// holds every joined text at once.
_FoundFile _readFound(const QFileInfo& info, bool hasJournal, qint64 maxBytes, const GameFiles::FileWriter& write,
                      const GameFiles::FileRemover& remove) {
  _FoundFile found;
  found.info = info;
  const QString uuid = _uuidOfFile(info);
  const auto readGame = [&uuid](const QByteArray& text, qint64& revision) {
    auto game = std::make_shared<const SavedGame>(SavedGame::fromFileText(text, &revision));
    if (!isCanonicalUuid(game->uuid()) || game->uuid() != uuid) throw std::runtime_error("its uuid is not its file name");
    return game;
  };
  found.seen = statStoredFile(info.filePath());
  StoredFileRead file = readStoredFile(info.filePath(), maxBytes);
  if (file.status != StoredFileRead::Status::read) {
    qDebug().noquote() << "GameFiles: skipped" << info.fileName() << "-"
                       << (file.status == StoredFileRead::Status::missing ? QStringLiteral("it no longer exists")
                                                                           : file.reason);
    found.tooLarge = file.status == StoredFileRead::Status::refused && info.size() > maxBytes;
    return found;
  }
  if (hasJournal) {
    const QString journalPath = info.filePath().chopped(GameFiles::kGameFileSuffix.size()) + kPlayJournalSuffix;
    const StoredFileRead journal = readStoredFile(journalPath, maxBytes);
    const auto aside = [&found](const QString& why) {
      found.journal = _FoundFile::Journal::keepAside;
      found.journalWhy = why;
    };
    if (journal.status == StoredFileRead::Status::refused) {
      aside(journal.reason);
    } else if (journal.status == StoredFileRead::Status::read) {
      JoinedPlay joined = joinPlayJournal(std::string_view(file.bytes.constData(), file.bytes.size()),
                                          std::string_view(journal.bytes.constData(), journal.bytes.size()));
      if (joined.outcome == JoinedPlay::Outcome::older) {
        found.journal = _FoundFile::Journal::remove;
        found.journalWhy = joined.why;
      } else if (joined.outcome != JoinedPlay::Outcome::joined) {
        aside(joined.why);
      } else {
        // The joined text must read as this very game before it is written
        // anywhere: otherwise the file stays the only good copy.
        try {
          found.game = readGame(joined.text, found.revision);
          if (const std::optional<QString> failure = write(info.filePath(), joined.text, nullptr)) {
            // The play is held whole in memory and its journal stays for the
            // next start; the next write looks at the file and writes it whole.
            found.journal = _FoundFile::Journal::unwritten;
            found.journalWhy = *failure;
            found.game = std::make_shared<const SavedGame>(
                SavedGame::fromJson(ordered_json::parse(joined.text.begin(), joined.text.end())));
            return found;
          }
          found.journal = _FoundFile::Journal::joined;
          if (const std::optional<QString> failure = remove(journalPath)) qWarning().noquote() << "GameFiles:" << *failure;
          found.seen = statStoredFile(info.filePath());
          found.size = joined.text.size();
          found.named = gameFileStateOf(std::string_view(joined.text.constData(), joined.text.size()), joined.spans,
                                        found.revision);
          return found;
        } catch (const std::exception& error) {
          aside(QStringLiteral("joined to its file it is not the game: %1").arg(QString::fromUtf8(error.what())));
        }
      }
    }
  }
  try {
    found.game = readGame(file.bytes, found.revision);
    found.size = file.bytes.size();
    if (const std::optional<GameHistory::InFile> at = found.game->history().file())
      found.named = gameFileStateOf(std::string_view(file.bytes.constData(), file.bytes.size()), at->spans, found.revision);
  } catch (const std::exception& error) {
    qDebug().noquote() << "GameFiles: skipped" << info.fileName() << "-" << error.what();
    found.game = nullptr;
    found.unreadable = true;
  }
  return found;
}

}  // namespace

// A game's file as the owner knows it, and what the owner holds of the play
// in it. Only the writer thread reads or writes a record.
//
// The file's state, and how it changes (every change on the writer thread):
//   notKnown -> known        the file read (at the start, by a look before a
//                            write or a history, when the stat is not what the
//                            record saw) or written whole
//   known -> journalled      a journal naming the known state written beside it
//   journalled -> journalled a newer journal for the same state
//   journalled -> known      the file written whole; the journal removed
//   known, journalled -> known  a look found other bytes (another program
//                            changed the file): what the owner held of the
//                            old bytes goes with them
//   any -> notKnown          a look found no file
//   any -> failed            a failed read, write, rename or sync: the next
//                            write looks at the file first, after one more
//                            sync of the folder (a rename whose sync failed
//                            may have put the owner's bytes in place)
//   failed -> known          that look read the file
struct GameFiles::Record {
  struct NotKnown {};
  struct Known {
    GameFileState state;  // revision, size and digest outside the stacks
    StoredFileStat seen;  // what a stat of the file saw then
    // Where its stacks stand; none for a file laid out in another way,
    // which is written whole.
    std::optional<StackSpans> spans;
    // Written whole from a play still standing on the file of revision
    // `base`, with `moves` on top: the file holds that file's undo steps
    // and the moves, so a later play on `base` stands on this file with only
    // its newer moves on top, and a history still to be built from `base`
    // is built from this file, the moves left off.
    struct Over {
      qint64 base = 0;
      std::vector<UndoEntryRef> moves;
    };
    std::optional<Over> over;
  };
  struct Journalled : Known {};
  struct Failed {
    QString reason;
    std::optional<Clock::time_point> retryAt;  // of the play waiting, if any
  };
  using File = std::variant<NotKnown, Known, Journalled, Failed>;

  File file;
  // The entries the known file holds, by identity, once known.
  std::optional<GameHistory::Stacks> entries;
  EntryTexts texts;
  // A history built from the file at a revision: the file's entries then.
  std::optional<std::pair<qint64, GameHistory::Stacks>> built;
};

namespace {

using Record = GameFiles::Record;

const Record::Known* _known(const Record::File& file) {
  if (const auto* known = std::get_if<Record::Known>(&file)) return known;
  return std::get_if<Record::Journalled>(&file);
}
Record::Known* _known(Record::File& file) {
  if (auto* known = std::get_if<Record::Known>(&file)) return known;
  return std::get_if<Record::Journalled>(&file);
}

// The revision after `revision`; a file at the largest stays there (its size
// and digest still name each state).
qint64 _nextRevision(qint64 revision) { return revision == INT64_MAX ? revision : std::max<qint64>(revision + 1, 1); }

// Whether the file state `known` is the one the history `at` stands in.
bool _standsIn(const GameHistory::InFile& at, const GameFileState& known) {
  return at.revision == known.revision && at.fileSize == known.size && (at.digest.empty() || at.digest == known.digest);
}

// The game file `text` as a game, its history left in the file and named
// by its state there.
SavedGameRef _gameOfText(const QByteArray& text) {
  qint64 revision = 0;
  SavedGame game = SavedGame::fromFileText(text, &revision);
  if (const std::optional<GameHistory::InFile> at = game.history().file()) {
    GameHistory::InFile named = *at;
    named.digest = digestOutsideStacks(std::string_view(text.constData(), text.size()), at->spans);
    return std::make_shared<const SavedGame>(game.withHistory(std::make_shared<const GameHistory>(named)));
  }
  return std::make_shared<const SavedGame>(std::move(game));
}

}  // namespace

// What the other threads hand the writer for a game, and ask of it: under
// mutex_. The play's, not the file's.
struct GameFiles::Mail {
  SavedGameRef pending;  // the newest play not yet on disk
  bool pendingFinished = false;
  std::vector<Done> waiting;
  bool queued = false;            // a write of it is queued
  bool writing = false;           // a write of it runs
  bool waitsForHistory = false;   // its play waits for the history it stands on
  int builds = 0;                 // histories of it being built
  SavedGameRef acknowledged;      // the newest play on disk
  SavedGameRef lastPut;           // the newest play put
  std::optional<QString> failure;  // its play's last failure, until one succeeds
  bool failedSinceFlush = false;
  enum class Removal { none, asked, done } removal = Removal::none;
};

// What a look at the file found.
struct GameFiles::Looked {
  enum class What { same, read, missing, failed } what = What::same;
  QByteArray text;       // for read: the file's bytes
  bool changed = false;  // for read: other bytes than those the record knew
  QString reason;        // for failed
};

struct GameFiles::WriteResult {
  enum class Kind {
    written,     // the play is on disk (the file or its journal)
    failed,      // it is not: `failure` says why
    waits,       // it waits for the history it stands on to be built
    superseded,  // its file holds another state now, which it does not stand on
  } kind = Kind::written;
  std::optional<QString> failure;
  bool wroteWhole = false;  // the file was written whole
};

GameFiles::GameFiles(QObject* parent) : QObject(parent) {
  fileWriter_ = [](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
    return writeStoredFile(path, content, stop);
  };
  filesWriter_ = [](const std::vector<StoredFileWrite>& files) { return writeStoredFiles(files); };
  fileReader_ = [](const QString& path, qint64 maxBytes) { return readStoredFile(path, maxBytes); };
  fileRemover_ = [](const QString& path) { return removeStoredFile(path); };
  folderSync_ = [](const QString& folder) { return syncStoredFolder(folder); };
  thread_ = std::thread([this] { _run(); });
}

GameFiles::~GameFiles() {
  std::unique_lock lock(mutex_);
  // A history still being built on the pool queues its end here.
  idle_.wait(lock, [this] { return buildsOnPool_ == 0; });
  ending_ = true;
  stop_ = true;
  for (auto& [uuid, mail] : mail_)
    if (mail.failure) mail.pending = nullptr;
  wake_.notify_all();
  lock.unlock();
  thread_.join();
  // A build that the last tasks started on the pool ends before this goes.
  lock.lock();
  idle_.wait(lock, [this] { return buildsOnPool_ == 0; });
}

QString GameFiles::_path(const QString& uuid, const QString& suffix) const {
  return gamesFolderPath() + "/" + uuid + suffix;
}

GameFiles::Mail& GameFiles::_mail(const QString& uuid) { return mail_[uuid]; }

GameFiles::Record& GameFiles::_record(const QString& uuid) { return records_[uuid]; }

void GameFiles::setFileWriter(FileWriter writer) {
  _queue([this, writer = std::move(writer)]() mutable { fileWriter_ = std::move(writer); });
}

void GameFiles::setFilesWriter(FilesWriter writer) {
  _queue([this, writer = std::move(writer)]() mutable { filesWriter_ = std::move(writer); });
}

void GameFiles::setFileRemover(FileRemover remover) {
  _queue([this, remover = std::move(remover)]() mutable { fileRemover_ = std::move(remover); });
}

void GameFiles::setFolderSync(FolderSync sync) {
  _queue([this, sync = std::move(sync)]() mutable { folderSync_ = std::move(sync); });
}

void GameFiles::_queue(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  wake_.notify_all();
}

void GameFiles::_queuePlayWrite(const QString& uuid, Mail& mail) {
  if (std::exchange(mail.queued, true)) return;
  tasks_.push_back([this, uuid] { _writeWaiting(uuid); });
  wake_.notify_all();
}

void GameFiles::_tell(std::function<void()> call) {
  QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
}

void GameFiles::_run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      running_ = true;
      lock.unlock();
      task();
      lock.lock();
      running_ = false;
      idle_.notify_all();
      continue;
    }
    if (ending_) return;
    // The next failed play to write again (this thread's own records).
    std::optional<Clock::time_point> next;
    const auto due = [this](const QString& uuid, const Record& record) -> std::optional<Clock::time_point> {
      const auto* failed = std::get_if<Record::Failed>(&record.file);
      const auto mail = mail_.find(uuid);
      if (!failed || !failed->retryAt || mail == mail_.end() || !mail->second.pending ||
          mail->second.removal != Mail::Removal::none)
        return std::nullopt;
      return failed->retryAt;
    };
    for (const auto& [uuid, record] : records_)
      if (const auto at = due(uuid, record)) next = next ? std::min(*next, *at) : *at;
    if (!next) {
      wake_.wait(lock);
      continue;
    }
    if (wake_.wait_until(lock, *next) == std::cv_status::no_timeout) continue;
    const Clock::time_point now = Clock::now();
    for (auto& [uuid, record] : records_)
      if (const auto at = due(uuid, record); at && *at <= now) {
        std::get<Record::Failed>(record.file).retryAt.reset();
        _queuePlayWrite(uuid, mail_[uuid]);
      }
  }
}

// --- Plays

void GameFiles::put(SavedGameRef play, PlayKind kind, Done done) {
  const QString uuid = play->uuid();
  std::lock_guard lock(mutex_);
  Mail& mail = _mail(uuid);
  const auto tell = [this, done](Outcome outcome) {
    if (done) _tell([done, outcome] { done(outcome); });
  };
  if (mail.removal == Mail::Removal::done) return tell({.deleted = true});
  if (kind == PlayKind::ongoing && !mail.pending && mail.lastPut && _samePlayButClock(*mail.lastPut, *play) &&
      std::abs(play->elapsedSeconds() - mail.lastPut->elapsedSeconds()) < kClockOnlySeconds)
    return tell({});
  mail.lastPut = play;
  // A play that ends stays one when an autosave of the next opening takes
  // its place: the whole write lets the history's memory go.
  mail.pendingFinished = kind == PlayKind::finished || (mail.pending && mail.pendingFinished);
  mail.pending = std::move(play);
  if (done) mail.waiting.push_back(std::move(done));
  // While a removal runs the play waits for its outcome.
  if (mail.removal == Mail::Removal::none) _queuePlayWrite(uuid, mail);
}

GameFiles::Latest GameFiles::latestPlay(const QString& uuid) const {
  std::lock_guard lock(mutex_);
  const auto found = mail_.find(uuid);
  if (found == mail_.end()) return {};
  const Mail& mail = found->second;
  if (mail.removal == Mail::Removal::done) return {.deleted = true};
  return {mail.pending ? mail.pending : mail.acknowledged};
}

std::vector<GameFiles::Unsaved> GameFiles::unsavedPlays() const {
  std::lock_guard lock(mutex_);
  std::vector<Unsaved> plays;
  for (const auto& [uuid, mail] : mail_)
    if (mail.pending && mail.removal != Mail::Removal::done) plays.push_back({mail.pending, mail.failure});
  return plays;
}

void GameFiles::_failed(Record& record, const QString& reason) {
  record.file = Record::Failed{reason, Clock::now() + std::chrono::milliseconds(limits_.retryMs)};
  record.entries.reset();
}

GameFiles::Looked GameFiles::_look(Record& record, const QString& uuid) {
  const QString path = _path(uuid, kGameFileSuffix);
  const StoredFileStat now = statStoredFile(path);
  Record::Known* known = _known(record.file);
  if (known && now.exists && known->seen == now) return {};
  if (std::holds_alternative<Record::Failed>(record.file)) {
    // A rename whose sync failed may have put bytes in place whose name
    // would not outlast a power loss: it is made to last before anything
    // names them.
    if (std::optional<QString> failure = folderSync_(gamesFolderPath())) {
      _failed(record, *failure);
      return {.what = Looked::What::failed, .reason = *failure};
    }
  }
  const auto missing = [&record] {
    record.file = Record::NotKnown{};
    record.entries.reset();
    return Looked{.what = Looked::What::missing};
  };
  // A name that holds no regular file holds no game's bytes either (a link
  // is never followed): a write replaces the name itself.
  if (!now.exists || !now.regular) return missing();
  StoredFileRead read = fileReader_(path, limits_.maxGameFileBytes);
  if (read.status == StoredFileRead::Status::missing) return missing();
  if (read.status != StoredFileRead::Status::read) {
    const QString reason = QStringLiteral("Could not read %1: %2").arg(uuid + kGameFileSuffix, read.reason);
    _failed(record, reason);
    return {.what = Looked::What::failed, .reason = reason};
  }
  const std::string_view text(read.bytes.constData(), read.bytes.size());
  std::optional<StackSpans> spans;
  try {
    spans = findCheckedStacks(text);
  } catch (const std::exception&) {
    // Stacks that cannot be read: the file is written whole, as it is read.
  }
  const qint64 revision = gameFileRevision(text, spans.value_or(StackSpans{}));
  const GameFileState state = gameFileStateOf(text, spans.value_or(StackSpans{}), revision);
  // What a stat saw while the file held these bytes (a write since would
  // show at the next look).
  const StoredFileStat seen = statStoredFile(path);
  // A journal of this program's beside the file goes once the file is
  // written whole.
  const bool journalBeside = statStoredFile(_path(uuid, kPlayJournalSuffix)).exists;
  if (known && known->state == state) {
    known->seen = seen;
    if (journalBeside && std::holds_alternative<Record::Known>(record.file)) record.file = Record::Journalled{*known};
    return {.what = Looked::What::read, .text = std::move(read.bytes)};
  }
  const bool changed = known != nullptr;
  if (changed)
    qWarning().noquote() << "GameFiles:" << uuid + kGameFileSuffix << "was changed by another program; it is read again";
  // A history built from the old bytes stays: the plays that stand on them
  // are written whole from it.
  const Record::Known readNow{state, seen, spans, {}};
  if (journalBeside)
    record.file = Record::Journalled{readNow};
  else
    record.file = readNow;
  record.entries.reset();
  return {.what = Looked::What::read, .text = std::move(read.bytes), .changed = changed};
}

void GameFiles::_writeWaiting(const QString& uuid) {
  SavedGameRef play;
  bool finished = false;
  {
    std::lock_guard lock(mutex_);
    Mail& mail = _mail(uuid);
    mail.queued = false;
    if (!mail.pending || mail.removal != Mail::Removal::none) return;
    play = mail.pending;
    finished = mail.pendingFinished;
    mail.writing = true;
    mail.waitsForHistory = false;
  }
  Record& record = _record(uuid);
  SavedGameRef resolved = _resolved(record, play);
  WriteResult result = _writePlay(record, play, *resolved, finished);
  // A write that failed leaves the file not known: the retry looks first.
  if (result.kind == WriteResult::Kind::failed && !std::holds_alternative<Record::Failed>(record.file))
    _failed(record, *result.failure);
  const bool letGo = result.wroteWhole && finished;
  std::vector<Done> told;
  Outcome outcome;
  enum class Signal { none, failed, recovered, superseded } signal = Signal::none;
  {
    std::lock_guard lock(mutex_);
    Mail& mail = _mail(uuid);
    mail.writing = false;
    idle_.notify_all();
    if (mail.removal == Mail::Removal::none && mail.pending == play) {
      if (result.kind == WriteResult::Kind::waits && mail.builds > 0) {
        mail.waitsForHistory = true;  // written once the history is built
      } else if (result.kind == WriteResult::Kind::waits || result.kind == WriteResult::Kind::superseded) {
        // The play stands on bytes that are gone: it cannot be written, and
        // whoever waits for it is told so.
        outcome.superseded = true;
        outcome.failure = result.failure.value_or(
            QStringLiteral("Could not save %1: its file holds a newer play").arg(uuid + kGameFileSuffix));
        qWarning().noquote() << "GameFiles: a play of" << uuid << "was not written -" << *outcome.failure;
        mail.pending = nullptr;
        told = std::exchange(mail.waiting, {});
        mail.failure.reset();
        signal = Signal::superseded;
      } else if (result.kind == WriteResult::Kind::failed) {
        const bool first = !mail.failure;
        mail.failure = result.failure;
        mail.failedSinceFlush = true;
        told = std::exchange(mail.waiting, {});
        outcome.failure = result.failure;
        qWarning().noquote() << "GameFiles: a play could not be written:" << *result.failure;
        if (first) signal = Signal::failed;
      } else {
        mail.pending = nullptr;
        told = std::exchange(mail.waiting, {});
        if (std::exchange(mail.failure, std::nullopt)) signal = Signal::recovered;
      }
    }
  }
  // Told with no lock held: a direct connection may call back in.
  if (signal == Signal::failed) Q_EMIT playFailed(uuid, *outcome.failure);
  if (signal == Signal::recovered) Q_EMIT playRecovered(uuid);
  if (signal == Signal::superseded) Q_EMIT playSuperseded(uuid, *outcome.failure);
  for (Done& done : told) _tell([done = std::move(done), outcome] { done(outcome); });
  // The play is over and in its file: once the album keeps it there (told
  // before this) and this thread lets it go, nothing holds its history, and
  // the memory it took goes back to the system.
  play.reset();
  resolved.reset();
  if (letGo) _tell([] { returnFreedMemory(); });
}

SavedGameRef GameFiles::_resolved(const Record& record, const SavedGameRef& play) const {
  if (play->history().held()) return play;
  const std::optional<GameHistory::InFile> at = play->history().file();
  if (record.built && at && at->revision == record.built->first)
    return std::make_shared<const SavedGame>(
        play->withHistory(std::make_shared<const GameHistory>(_withBase(play->history(), record.built->second))));
  // Moves are only added while a history is built (undo and redo wait for
  // it), so a later play on the same file has the moves written as its
  // first ones.
  const auto* building = std::get_if<GameHistory::Building>(&play->history().state());
  const Record::Known* known = _known(record.file);
  if (building && known && known->over && known->spans && known->over->base == building->base.revision &&
      building->base.revision != known->state.revision) {
    const std::vector<UndoEntryRef>& written = known->over->moves;
    if (building->top.size() >= written.size() && std::equal(written.begin(), written.end(), building->top.begin()))
      return std::make_shared<const SavedGame>(play->withHistory(std::make_shared<const GameHistory>(
          GameHistory::Building{{known->state.revision, known->state.size, *known->spans, known->state.digest},
                                _from(building->top, written.size())})));
  }
  return play;
}

// A long game's play goes to its journal, a few kilobytes a move, while the
// file holds the steps it starts from; the whole file is written when the
// journal has grown past its share of the file or the play ends, from the
// file's own bytes with the journal joined in, so no step is turned into
// text again. Anything else is written whole. The file is looked at first:
// nothing is written over bytes the owner has not read, and a journal goes
// only beside the file it names.
GameFiles::WriteResult GameFiles::_writePlay(Record& record, const SavedGameRef& put, const SavedGame& play,
                                             bool finished) {
  WriteResult result;
  const auto fail = [&record, &result, this](const QString& reason) {
    _failed(record, reason);
    result.kind = WriteResult::Kind::failed;
    result.failure = reason;
    return result;
  };
  if (ensureGamesFolder().isEmpty()) return fail(_noFolder());
  Looked looked = _look(record, play.uuid());
  if (looked.what == Looked::What::failed) {
    result.kind = WriteResult::Kind::failed;
    result.failure = looked.reason;
    return result;
  }
  const QString path = _path(play.uuid(), kGameFileSuffix);
  if (looked.changed && play.history().held()) {
    // Another program put other bytes there while the game was played: the
    // play goes on over them, and they are kept beside it.
    keepDamagedCopy(path, QStringLiteral("it was changed by another program while the game was played"), looked.text);
  }
  const Record::Known* known = _known(record.file);
  // A play standing on the stacks of a file state that is not there now.
  if (const std::optional<GameHistory::InFile> at = play.history().file(); at && !(known && _standsIn(*at, known->state))) {
    result.kind = WriteResult::Kind::waits;
    result.failure = known ? QStringLiteral("Could not save %1: another program changed it since the game was read")
                                 .arg(play.uuid() + kGameFileSuffix)
                           : QStringLiteral("Could not save %1: it no longer exists").arg(play.uuid() + kGameFileSuffix);
    return result;
  }
  // The file's steps the play keeps, and those it adds on top.
  struct Plan {
    KeptSteps kept;
    GameHistory::Stacks added;
  };
  std::optional<Plan> plan;
  if (known && known->spans && known->state.size >= limits_.journalFromBytes) {
    const GameHistory::State& state = play.history().state();
    if (std::holds_alternative<GameHistory::InFile>(state)) {
      plan = Plan{};
    } else if (const auto* building = std::get_if<GameHistory::Building>(&state)) {
      plan = Plan{{std::nullopt, building->top.empty() ? std::nullopt : std::optional<std::size_t>(0)},
                  {building->top, {}}};
    } else if (record.entries) {
      const auto& held = std::get<GameHistory::Stacks>(state);
      const std::size_t undo = _keptOf(held.undo, record.entries->undo), redo = _keptOf(held.redo, record.entries->redo);
      plan = Plan{{undo, redo}, {_from(held.undo, undo), _from(held.redo, redo)}};
    }
  }
  if (!plan) return _writeWhole(record, put, play, finished);

  const QString journalPath = _path(play.uuid(), kPlayJournalSuffix);
  QByteArray journal;
  try {
    const SavedGame steps = play.withHistory(std::make_shared<const GameHistory>(plan->added));
    const SavedGame::FileText body =
        steps.toFileText({.revision = _nextRevision(known->state.revision), .texts = &record.texts});
    journal = playJournalText(known->state, plan->kept, body.text);
  } catch (const std::exception& error) {
    result.kind = WriteResult::Kind::failed;
    result.failure = QStringLiteral("Could not write %1: %2").arg(play.uuid() + kPlayJournalSuffix, QString::fromUtf8(error.what()));
    return result;
  }
  record.texts.forgetUnused();
  // Joined, the file would be too large to read: it is written whole, its
  // oldest steps left out.
  if (known->state.size + journal.size() > limits_.maxGameFileBytes) return _writeWhole(record, put, play, finished);
  const bool withinShare = journal.size() <= std::min(limits_.maxJournalBytes, known->state.size / 4);
  bool journalled = false;
  if (journal.size() <= limits_.maxJournalBytes) {
    if (const std::optional<QString> failure = fileWriter_(journalPath, journal, nullptr)) {
      // The play goes to the file instead; the journal there, if any, is
      // removed after it.
      qWarning().noquote() << "GameFiles: the play goes to the game file whole -" << *failure;
      record.file = Record::Journalled{*known};
      known = _known(record.file);
    } else {
      journalled = true;
      record.file = Record::Journalled{*known};
      known = _known(record.file);
      std::unique_lock lock(mutex_);
      Mail& mail = _mail(play.uuid());
      mail.acknowledged = std::make_shared<const SavedGame>(play);
      if ((!finished || quitting_) && withinShare) return result;
      // The play is on disk: whoever waits for it hears so now, before the
      // long write that follows.
      if (mail.pending == put) {
        mail.pending = nullptr;
        const bool recovered = std::exchange(mail.failure, std::nullopt).has_value();
        for (Done& done : std::exchange(mail.waiting, {})) _tell([done = std::move(done)] { done({}); });
        lock.unlock();
        if (recovered) Q_EMIT playRecovered(play.uuid());
      }
    }
  }
  // The file's bytes, as the look read them or read now.
  StoredFileRead file{StoredFileRead::Status::read, std::move(looked.text), {}};
  if (looked.what != Looked::What::read) file = fileReader_(path, limits_.maxGameFileBytes);
  if (file.status != StoredFileRead::Status::read) {
    const QString reason = QStringLiteral("Could not read %1: %2")
                               .arg(play.uuid() + kGameFileSuffix, file.status == StoredFileRead::Status::missing
                                                                       ? QStringLiteral("it no longer exists")
                                                                       : file.reason);
    // A journal that holds the play keeps it; the next write looks again.
    if (journalled) {
      qWarning().noquote() << "GameFiles: the play stays in its journal -" << reason;
      _failed(record, reason);
      std::get<Record::Failed>(record.file).retryAt.reset();
      return result;
    }
    return fail(reason);
  }
  const JoinedPlay joined = joinPlayJournal(std::string_view(file.bytes.constData(), file.bytes.size()),
                                            std::string_view(journal.constData(), journal.size()));
  if (joined.outcome != JoinedPlay::Outcome::joined) {
    // The bytes are not the state the record named (they were looked at
    // just now: a change under the write): the play is written whole from
    // what it holds.
    record.file = Record::NotKnown{};
    record.entries.reset();
    if (journalled) return result;
    return fail(QStringLiteral("Could not write %1: it changed while it was written").arg(play.uuid() + kGameFileSuffix));
  }
  const qint64 revision = _nextRevision(known->state.revision);
  if (std::optional<QString> failure = fileWriter_(path, joined.text, journalled ? &stop_ : nullptr)) {
    // A journal that holds the play keeps it; the next write looks first.
    if (!journalled) return fail(*failure);
    qWarning().noquote() << "GameFiles: the play stays in its journal -" << *failure;
    _failed(record, *failure);
    std::get<Record::Failed>(record.file).retryAt.reset();
    return result;
  }
  std::optional<GameHistory::Stacks> entries;
  if (record.entries && plan->kept.undo && plan->kept.redo)
    entries = GameHistory::Stacks{_joined({record.entries->undo.begin(), record.entries->undo.begin() + static_cast<std::ptrdiff_t>(*plan->kept.undo)}, plan->added.undo),
                                  _joined({record.entries->redo.begin(), record.entries->redo.begin() + static_cast<std::ptrdiff_t>(*plan->kept.redo)}, plan->added.redo)};
  else if (play.history().held())
    entries = *play.history().held();
  _wroteWholeFile(record, put, play, {joined.text, joined.spans}, revision, std::move(entries), finished);
  result.wroteWhole = true;
  return result;
}

// The whole file from the play: its entries' texts, or, for a history still
// in the file, the file's own stacks copied (the file was looked at: it is
// the state the play stands on).
GameFiles::WriteResult GameFiles::_writeWhole(Record& record, const SavedGameRef& put, const SavedGame& play,
                                              bool finished) {
  WriteResult result;
  const auto fail = [&](const QString& reason) {
    _failed(record, reason);
    result.kind = WriteResult::Kind::failed;
    result.failure = reason;
    return result;
  };
  const QString path = _path(play.uuid(), kGameFileSuffix);
  const Record::Known* known = _known(record.file);
  const qint64 revision = known ? _nextRevision(known->state.revision) : 1;
  SavedGame::FileText text;
  try {
    if (play.history().held()) {
      text = play.toFileText({.revision = revision, .texts = &record.texts, .maxBytes = limits_.maxGameFileBytes});
    } else {
      const GameHistory::InFile at = *play.history().file();
      const StoredFileRead file = fileReader_(path, limits_.maxGameFileBytes);
      if (file.status != StoredFileRead::Status::read)
        return fail(QStringLiteral("Could not read %1: %2")
                        .arg(play.uuid() + kGameFileSuffix, file.status == StoredFileRead::Status::missing
                                                                ? QStringLiteral("it no longer exists")
                                                                : file.reason));
      const std::string_view bytes(file.bytes.constData(), file.bytes.size());
      if (file.bytes.size() != at.fileSize || gameFileRevision(bytes, at.spans) != at.revision)
        return fail(QStringLiteral("Could not write %1: it changed while it was written").arg(play.uuid() + kGameFileSuffix));
      const StackTexts stored = stackTextsIn(bytes, at.spans);
      text = play.toFileText({.revision = revision, .stored = &stored, .texts = &record.texts, .maxBytes = limits_.maxGameFileBytes});
    }
  } catch (const std::exception& error) {
    result.kind = WriteResult::Kind::failed;
    result.failure = QStringLiteral("Could not write %1: %2").arg(play.uuid() + kGameFileSuffix, QString::fromUtf8(error.what()));
    return result;
  }
  record.texts.forgetUnused();
  if (std::optional<QString> failure = fileWriter_(path, text.text, nullptr)) return fail(*failure);
  std::optional<GameHistory::Stacks> entries;
  if (const GameHistory::Stacks* held = play.history().held())
    entries = GameHistory::Stacks{_from(held->undo, text.undoLeftOut), _from(held->redo, text.redoLeftOut)};
  _wroteWholeFile(record, put, play, text, revision, std::move(entries), finished);
  result.wroteWhole = true;
  return result;
}

void GameFiles::_removeJournal(Record& record, const QString& uuid) {
  if (const std::optional<QString> failure = fileRemover_(_path(uuid, kPlayJournalSuffix)))
    qWarning().noquote() << "GameFiles:" << *failure;
  (void)record;
}

void GameFiles::_wroteWholeFile(Record& record, const SavedGameRef& put, const SavedGame& play,
                                const SavedGame::FileText& file, qint64 revision,
                                std::optional<GameHistory::Stacks> entries, bool finished) {
  const std::string_view text(file.text.constData(), file.text.size());
  // A journal of this game may stand beside the file unless the record
  // knew the file without one: it is older than the file now, and goes.
  const bool journalMayStand = !std::holds_alternative<Record::Known>(record.file);
  Record::Known written{gameFileStateOf(text, file.spans, revision), statStoredFile(_path(play.uuid(), kGameFileSuffix)),
                        file.spans, {}};
  if (const auto* building = std::get_if<GameHistory::Building>(&put->history().state()))
    written.over = Record::Known::Over{building->base.revision, building->top};
  record.file = written;
  record.entries = std::move(entries);
  if (journalMayStand) _removeJournal(record, play.uuid());
  if (file.shortened) Q_EMIT historyShortened(play.uuid());
  const GameHistory::InFile at{revision, file.text.size(), file.spans, written.state.digest};
  // The album keeps a history in the file rather than in memory; a play
  // without one stays as it was put.
  const GameHistory::Stacks* held = put->history().held();
  const SavedGameRef inFile =
      held && held->undo.empty() && held->redo.empty() && !file.shortened
          ? put
          : std::make_shared<const SavedGame>(play.withHistory(std::make_shared<const GameHistory>(at)));
  if (finished) {
    // The play is over: its entries and their texts go, and the album keeps
    // the history in the file.
    record.entries.reset();
    record.built.reset();
    record.texts = {};
  }
  {
    std::lock_guard lock(mutex_);
    Mail& mail = _mail(play.uuid());
    mail.acknowledged = inFile;
    if (finished) mail.lastPut = nullptr;  // it would keep the entries
  }
  if (wroteWhole_) _tell([listener = wroteWhole_, put, inFile] { listener(put, inFile); });
}

// --- New games

std::vector<std::optional<QString>> GameFiles::_writeNewFiles(const std::vector<SavedGameRef>& games) {
  std::vector<std::optional<QString>> outcome(games.size());
  const QString folder = ensureGamesFolder();
  if (folder.isEmpty()) {
    std::fill(outcome.begin(), outcome.end(), _noFolder());
    return outcome;
  }
  std::vector<StoredFileWrite> files;
  std::vector<std::size_t> written;  // the game of each file
  std::vector<SavedGame::FileText> texts;
  std::vector<qint64> revisions;
  for (std::size_t i = 0; i < games.size(); ++i) {
    const QString name = games[i]->uuid() + kGameFileSuffix;
    if (!isCanonicalUuid(games[i]->uuid())) {
      outcome[i] = QStringLiteral("Not a game name: %1").arg(games[i]->uuid());
      continue;
    }
    Record& record = _record(games[i]->uuid());
    // Nothing is written over bytes not read: a file there is read first.
    if (const Looked looked = _look(record, games[i]->uuid()); looked.what == Looked::What::failed) {
      outcome[i] = looked.reason;
      continue;
    }
    const Record::Known* known = _known(record.file);
    const qint64 revision = known ? _nextRevision(known->state.revision) : 1;
    try {
      SavedGame::FileText text = games[i]->toFileText({.revision = revision, .maxBytes = limits_.maxGameFileBytes});
      files.push_back({folder + "/" + name, text.text});
      texts.push_back(std::move(text));
      revisions.push_back(revision);
      written.push_back(i);
    } catch (const std::exception& error) {
      outcome[i] = QStringLiteral("Could not write %1: %2").arg(name, QString::fromUtf8(error.what()));
    }
  }
  const std::vector<std::optional<QString>> failures = filesWriter_(files);
  for (std::size_t k = 0; k < files.size(); ++k) {
    const SavedGame& game = *games[written[k]];
    Record& record = _record(game.uuid());
    outcome[written[k]] = failures[k];
    if (failures[k]) {
      qWarning().noquote() << "GameFiles: a new game could not be written:" << *failures[k];
      _failed(record, *failures[k]);
      continue;
    }
    std::optional<GameHistory::Stacks> entries;
    if (const GameHistory::Stacks* held = game.history().held())
      entries = GameHistory::Stacks{_from(held->undo, texts[k].undoLeftOut), _from(held->redo, texts[k].redoLeftOut)};
    if (texts[k].shortened) Q_EMIT historyShortened(game.uuid());
    const std::string_view text(texts[k].text.constData(), texts[k].text.size());
    record.file = Record::Known{gameFileStateOf(text, texts[k].spans, revisions[k]), statStoredFile(files[k].path),
                                texts[k].spans, {}};
    // The album keeps a history in the file rather than in memory; the
    // history built when the game opens is then what the next plays share
    // with the file.
    const GameHistory::Stacks* held = game.history().held();
    const bool keepInFile = held && (!held->undo.empty() || !held->redo.empty());
    record.entries = keepInFile ? std::nullopt : std::move(entries);
    const GameHistory::InFile at{revisions[k], texts[k].text.size(), texts[k].spans, _known(record.file)->state.digest};
    std::lock_guard lock(mutex_);
    Mail& mail = _mail(game.uuid());
    mail.removal = Mail::Removal::none;
    mail.acknowledged = keepInFile ? std::make_shared<const SavedGame>(game.withHistory(std::make_shared<const GameHistory>(at)))
                                   : games[written[k]];
  }
  return outcome;
}

void GameFiles::addNew(std::vector<SavedGameRef> games, BatchDone done) {
  _queue([this, games = std::move(games), done = std::move(done)] {
    std::vector<std::optional<QString>> outcome = _writeNewFiles(games);
    _tell([done, outcome = std::move(outcome)] { done(outcome); });
  });
}

// --- Removal

void GameFiles::remove(const QString& uuid, Removed done) {
  std::lock_guard lock(mutex_);
  Mail& mail = _mail(uuid);
  if (mail.removal == Mail::Removal::done) {
    _tell([done] { done(std::nullopt, nullptr); });
    return;
  }
  mail.removal = Mail::Removal::asked;
  tasks_.push_back([this, uuid, done = std::move(done)] { _removeNow(uuid, done); });
  wake_.notify_all();
}

void GameFiles::_removeNow(const QString& uuid, const Removed& done) {
  Record& record = _record(uuid);
  // The journal goes first: a removal cut short never leaves a journal
  // without its file, and once the file is gone, the game is.
  std::optional<QString> failure = fileRemover_(_path(uuid, kPlayJournalSuffix));
  if (!failure) failure = fileRemover_(_path(uuid, kGameFileSuffix));
  std::vector<Done> told;
  SavedGameRef newest;
  {
    std::lock_guard lock(mutex_);
    Mail& mail = _mail(uuid);
    if (failure) {
      // The game stays, with its newest play, which is written again.
      _failed(record, *failure);
      std::get<Record::Failed>(record.file).retryAt.reset();
      mail.removal = Mail::Removal::none;
      newest = mail.pending ? mail.pending : mail.acknowledged;
      if (mail.pending) _queuePlayWrite(uuid, mail);
    } else {
      record.file = Record::NotKnown{};
      record.entries.reset();
      record.built.reset();
      record.texts = {};
      mail.removal = Mail::Removal::done;
      mail.pending = mail.acknowledged = mail.lastPut = nullptr;
      mail.failure.reset();
      told = std::exchange(mail.waiting, {});
    }
    idle_.notify_all();
  }
  for (Done& waiting : told) _tell([waiting = std::move(waiting)] { waiting({.deleted = true}); });
  _tell([done, failure, newest] { done(failure, newest); });
}

// --- Histories

GameFiles::BuiltHistory GameFiles::buildFrom(const QString& path, const QByteArray& text, const GameHistory::InFile& at) {
  GameFiles::BuiltHistory built;
  try {
    const std::string_view view(text.constData(), text.size());
    if (at.spans.undo) built.stacks.undo = buildStackFromText(at.spans.undo->of(view));
    if (at.spans.redo) built.stacks.redo = buildStackFromText(at.spans.redo->of(view));
  } catch (const std::exception& error) {
    built = {};
    built.damage = QString::fromUtf8(error.what());
    qWarning().noquote() << "GameFiles:" << QFileInfo(path).fileName() << "opened without its undo history -"
                         << built.damage;
    // What could not be read is lost at the next write over the file: a
    // copy of these bytes is kept now.
    built.kept = keepDamagedCopy(path, built.damage, text);
  }
  return built;
}

namespace {

// Whether the file's bytes `text` are the state `at` names.
bool _textStandsAt(const QByteArray& text, const GameHistory::InFile& at) {
  const std::string_view view(text.constData(), text.size());
  return text.size() == at.fileSize && gameFileRevision(view, at.spans) == at.revision &&
         (at.digest.empty() || digestOutsideStacks(view, at.spans) == at.digest);
}

}  // namespace

void GameFiles::buildHistory(const QString& uuid, const GameHistory::InFile& at,
                             std::function<void(BuiltHistory)> done) {
  std::lock_guard lock(mutex_);
  ++_mail(uuid).builds;
  tasks_.push_back([this, uuid, at, done = std::move(done)] { _buildHistory(uuid, at, done, 1); });
  wake_.notify_all();
}

void GameFiles::_buildHistory(const QString& uuid, const GameHistory::InFile& at,
                              const std::function<void(BuiltHistory)>& done, int attempt) {
  {
    Record& record = _record(uuid);
    const auto answer = [&](BuiltHistory built) {
      _builtOnPool(uuid, at, built);
      _tell([done, built = std::move(built)] { done(built); });
    };
    // A file that cannot be read now is no damaged history: the build is
    // made again a little later (the plays on it wait), and only a file
    // that still cannot be read opens without its history.
    const auto failedRead = [&](const QString& reason) {
      bool again = false;
      {
        // At the end nothing waits for the history any more.
        std::lock_guard lock(mutex_);
        again = attempt < kHistoryReadAttempts && !ending_;
        if (again) ++buildsOnPool_;
      }
      if (!again) return answer({{}, reason, {}, {}});
      backgroundPool().start([this, uuid, at, done, attempt, wait = limits_.retryMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        std::lock_guard lock(mutex_);
        tasks_.push_back([this, uuid, at, done, attempt] { _buildHistory(uuid, at, done, attempt + 1); });
        --buildsOnPool_;
        wake_.notify_all();
        idle_.notify_all();
      });
    };
    // The file is looked at first: its entries are reused only from the
    // bytes the history was read from.
    Looked looked = _look(record, uuid);
    if (looked.what == Looked::What::failed) return failedRead(looked.reason);
    if (looked.what == Looked::What::missing)
      return answer({{}, QStringLiteral("the file no longer exists"), {}, {}});
    const Record::Known* known = _known(record.file);
    if (record.built && record.built->first == at.revision && _standsIn(at, known->state))
      return answer({record.built->second, {}, {}, {}});
    // The file was written since from a play on `at` (the play left while
    // its history was built): it holds that history with the play's moves
    // on top, which the asker holds already.
    GameHistory::InFile from = at;
    std::size_t movesOnTop = 0;
    if (!_standsIn(at, known->state)) {
      if (known->over && known->over->base == at.revision && known->spans) {
        from = {known->state.revision, known->state.size, *known->spans, known->state.digest};
        movesOnTop = known->over->moves.size();
      } else {
        // The file holds another state (another program put it there): the
        // game opens as the file now is.
        StoredFileRead file{StoredFileRead::Status::read, std::move(looked.text), {}};
        if (looked.what != Looked::What::read) file = fileReader_(_path(uuid, kGameFileSuffix), limits_.maxGameFileBytes);
        BuiltHistory built;
        try {
          if (file.status != StoredFileRead::Status::read) throw std::runtime_error(file.reason.toStdString());
          built.current = _gameOfText(file.bytes);
          if (built.current->uuid() != uuid) throw std::runtime_error("its uuid is not its file name");
        } catch (const std::exception& error) {
          built.current = nullptr;
          built.damage = QStringLiteral("the file changed since the game was read, and cannot be read now: %1")
                             .arg(QString::fromUtf8(error.what()));
        }
        if (built.current && fileRead_) _tell([listener = fileRead_, current = built.current] { listener(current); });
        return answer(std::move(built));
      }
    }
    QByteArray text = looked.what == Looked::What::read ? std::move(looked.text) : QByteArray();
    if (text.isEmpty()) {
      const StoredFileRead file = fileReader_(_path(uuid, kGameFileSuffix), limits_.maxGameFileBytes);
      if (file.status != StoredFileRead::Status::read) {
        const QString reason = file.status == StoredFileRead::Status::missing ? QStringLiteral("the file no longer exists")
                                                                              : file.reason;
        if (file.status == StoredFileRead::Status::missing) return answer({{}, reason, {}, {}});
        _failed(record, reason);
        return failedRead(reason);
      }
      text = file.bytes;
    }
    if (!_textStandsAt(text, from)) {
      record.file = Record::NotKnown{};
      return answer({{}, QStringLiteral("the file changed since the game was read"), {}, {}});
    }
    {
      std::lock_guard lock(mutex_);
      ++buildsOnPool_;
    }
    // Built on the pool from the bytes read here; what comes back is a task
    // of this thread, then a call on the UI thread.
    const QString path = _path(uuid, kGameFileSuffix);
    backgroundPool().start([this, uuid, from, movesOnTop, path, text = std::move(text), done, build = historyBuilder_] {
      BuiltHistory built = build(path, text, from);
      std::lock_guard lock(mutex_);
      tasks_.push_back([this, uuid, from, movesOnTop, built = std::move(built), done] {
        _builtOnPool(uuid, from, built);
        BuiltHistory asked = built;
        std::vector<UndoEntryRef>& undo = asked.stacks.undo;
        undo.resize(undo.size() - std::min(movesOnTop, undo.size()));
        _tell([done, asked = std::move(asked)] { done(asked); });
      });
      --buildsOnPool_;
      wake_.notify_all();
      idle_.notify_all();
    });
  }
}

std::optional<GameFiles::BuiltHistory> GameFiles::buildHistoryNow(const QString& uuid, const GameHistory::InFile& at) {
  {
    std::lock_guard lock(mutex_);
    const auto found = mail_.find(uuid);
    if (found != mail_.end() && (found->second.queued || found->second.writing || found->second.pending))
      return std::nullopt;
    ++_mail(uuid).builds;
  }
  const QString path = _path(uuid, kGameFileSuffix);
  const StoredFileRead file = fileReader_(path, limits_.maxGameFileBytes);
  BuiltHistory built;
  if (file.status != StoredFileRead::Status::read) {
    built.damage = file.status == StoredFileRead::Status::missing ? QStringLiteral("the file no longer exists") : file.reason;
  } else if (_textStandsAt(file.bytes, at)) {
    built = historyBuilder_(path, file.bytes, at);
  } else {
    // Another program put other bytes there: the game opens as they are.
    try {
      built.current = _gameOfText(file.bytes);
      if (built.current->uuid() != uuid) throw std::runtime_error("its uuid is not its file name");
      if (fileRead_) fileRead_(built.current);
    } catch (const std::exception& error) {
      built.current = nullptr;
      built.damage = QStringLiteral("the file changed since the game was read, and cannot be read now: %1")
                         .arg(QString::fromUtf8(error.what()));
    }
  }
  // The owner learns the file's entries on its own thread, from the file
  // as it looks at it there.
  _queue([this, uuid, at, built] {
    Record& record = _record(uuid);
    _look(record, uuid);
    _builtOnPool(uuid, at, built);
  });
  return built;
}

void GameFiles::_builtOnPool(const QString& uuid, const GameHistory::InFile& at, BuiltHistory built) {
  Record& record = _record(uuid);
  Record::Known* known = _known(record.file);
  bool rewrite = false;
  if (built.current) {
    // No history of `at` was built.
  } else if (built.damage.isEmpty()) {
    if (known && _standsIn(at, known->state) && !record.entries) record.entries = built.stacks;
    // A file written whole from a play on that file holds its undo steps
    // and the play's moves.
    if (known && known->over && known->over->base == at.revision && !record.entries) {
      const std::vector<UndoEntryRef>& top = known->over->moves;
      record.entries = GameHistory::Stacks{_joined(built.stacks.undo, top),
                                           top.empty() ? built.stacks.redo : std::vector<UndoEntryRef>{}};
    }
    record.built = std::pair(at.revision, std::move(built.stacks));
  } else {
    if (!record.built || record.built->first != at.revision) {
      // The plays standing on it keep only their own steps.
      record.built = std::pair(at.revision, GameHistory::Stacks{});
    }
    // A play left while this history was built was written with its steps
    // copied as they stood, unreadable: the file is written again with the
    // play's own moves, unless a newer play is on its way.
    rewrite = known && known->over && known->over->base == at.revision && known->state.revision != at.revision;
  }
  std::lock_guard lock(mutex_);
  Mail& mail = _mail(uuid);
  --mail.builds;
  if (rewrite && !mail.pending && mail.acknowledged && mail.removal == Mail::Removal::none) {
    mail.pending = std::make_shared<const SavedGame>(mail.acknowledged->withHistory(
        std::make_shared<const GameHistory>(GameHistory::Stacks{known->over->moves, {}})));
    mail.pendingFinished = true;
    known->over.reset();
    _queuePlayWrite(uuid, mail);
  }
  if (mail.waitsForHistory && mail.pending) {
    mail.waitsForHistory = false;
    _queuePlayWrite(uuid, mail);
  }
  idle_.notify_all();
}

// --- Quit

std::vector<GameFiles::Unsaved> GameFiles::flush() {
  std::unique_lock lock(mutex_);
  quitting_ = true;
  for (auto& [uuid, mail] : mail_) {
    mail.failedSinceFlush = false;
    // A play that failed is tried once more now.
    if (mail.pending && mail.removal == Mail::Removal::none && mail.failure) _queuePlayWrite(uuid, mail);
  }
  wake_.notify_all();
  idle_.wait(lock, [this] {
    return std::all_of(mail_.begin(), mail_.end(), [](const auto& entry) {
      const Mail& mail = entry.second;
      return !mail.pending || mail.removal == Mail::Removal::done ||
             (mail.failedSinceFlush && !mail.queued && !mail.writing);
    });
  });
  quitting_ = false;
  lock.unlock();
  return unsavedPlays();
}

void GameFiles::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] {
    // A history built on the pool counts only while a write waits for it.
    return tasks_.empty() && !running_ &&
           std::none_of(mail_.begin(), mail_.end(), [](const auto& entry) {
             const Mail& mail = entry.second;
             return mail.queued || mail.writing || (mail.waitsForHistory && mail.builds > 0);
           });
  });
}

// --- The start

void GameFiles::load(std::function<void(KindCounts)> counted, std::function<void()> beforeParse,
                     std::function<void(Album)> done) {
  _queue([this, counted = std::move(counted), beforeParse = std::move(beforeParse), done = std::move(done)] {
    Album album = _loadAlbum(counted, beforeParse);
    _tell([done, album = std::move(album)]() mutable { done(std::move(album)); });
  });
}

GameFiles::Album GameFiles::_loadAlbum(const std::function<void(KindCounts)>& counted,
                                       const std::function<void()>& beforeParse) {
  Album album;
  const QString folder = ensureGamesFolder();
  const QFileInfo folderInfo(folder);
  if (folder.isEmpty()) {
    album.failure = QStringLiteral("could not create the games folder");
    return album;
  }
  if (!folderInfo.isDir() || !folderInfo.isReadable()) {
    album.failure = QStringLiteral("could not list the games folder");
    return album;
  }
  const QFileInfoList listed = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  QFileInfoList files;
  QSet<QString> journals;  // the uuids with a journal beside their file
  for (const QFileInfo& info : listed) {
    if (info.fileName().endsWith(kPlayJournalSuffix)) journals.insert(info.fileName().chopped(kPlayJournalSuffix.size()));
    // Only regular files are games: a link or a special file is passed over.
    if (info.fileName().endsWith(kGameFileSuffix) && !info.isSymLink() && info.isFile()) files.append(info);
  }
  if (counted) {
    KindCounts counts{};
    for (const QFileInfo& info : files)
      if (const std::optional<int> kind = _kindOfGameFile(info)) ++counts[*kind];
    _tell([counted, counts] { counted(counts); });
  }
  if (beforeParse) beforeParse();

  const qint64 maxBytes = limits_.maxGameFileBytes;
  std::vector<_FoundFile> found = QtConcurrent::blockingMapped<std::vector<_FoundFile>>(
      &backgroundPool(), files, [&journals, maxBytes, this](const QFileInfo& info) {
        return _readFound(info, journals.contains(_uuidOfFile(info)), maxBytes, fileWriter_, fileRemover_);
      });

  // Journals without their game file (another program removed it: a
  // removal of this program's removes the journal first): the play they
  // hold is kept aside and told.
  for (const QString& uuid : journals)
    if (!QFileInfo::exists(folder + "/" + uuid + kGameFileSuffix) &&
        keepDamagedFile(folder + "/" + uuid + kPlayJournalSuffix, QStringLiteral("its game file is not there")))
      album.journalsKeptAside.append(uuid + kPlayJournalSuffix);

  for (_FoundFile& file : found) {
    const QString uuid = _uuidOfFile(file.info);
    const QString journalPath = folder + "/" + uuid + kPlayJournalSuffix;
    if (!file.game) {
      if (file.tooLarge) album.tooLarge.append(file.info.fileName());
      if (file.unreadable) album.unreadable.append(file.info.fileName());
      // The file cannot be read: a journal beside it is kept for the user.
      if (file.journal == _FoundFile::Journal::keepAside && keepDamagedFile(journalPath, file.journalWhy))
        album.journalsKeptAside.append(file.info.fileName());
      continue;
    }
    Record& record = _record(uuid);
    // What the files hold now is what this owner knows of them.
    record = Record{};
    {
      std::lock_guard lock(mutex_);
      Mail& mail = _mail(uuid);
      mail.acknowledged = mail.lastPut = nullptr;
    }
    switch (file.journal) {
      case _FoundFile::Journal::none:
        break;
      case _FoundFile::Journal::remove:
        qInfo().noquote() << "GameFiles: removed" << uuid + kPlayJournalSuffix << "-" << file.journalWhy;
        if (const std::optional<QString> failure = fileRemover_(journalPath)) qWarning().noquote() << "GameFiles:" << *failure;
        break;
      case _FoundFile::Journal::keepAside:
        keepDamagedFile(journalPath, file.journalWhy);
        album.journalsKeptAside.append(playerNameOf(*file.game));
        break;
      case _FoundFile::Journal::joined:
        break;
      case _FoundFile::Journal::unwritten:
        qWarning().noquote() << "GameFiles: the play of" << uuid << "stays beside its game file -" << file.journalWhy;
        record.file = Record::Failed{file.journalWhy, std::nullopt};
        break;
    }
    if (file.journal == _FoundFile::Journal::unwritten) {
      // Not known until the next write looks at it.
    } else if (file.named) {
      const std::optional<GameHistory::InFile> at = file.game->history().file();
      record.file = Record::Known{*file.named, file.seen, at ? std::optional(at->spans) : std::nullopt, {}};
    } else if (file.size > 0) {
      // Read as it stands but laid out in another way: written whole.
      record.file = Record::Known{{file.revision, file.size, {}}, file.seen, std::nullopt, {}};
    }
    // The album's copy names the file's state exactly.
    if (const Record::Known* known = _known(record.file); known && known->spans)
      if (const std::optional<GameHistory::InFile> at = file.game->history().file(); at && at->revision == known->state.revision) {
        GameHistory::InFile named = *at;
        named.digest = known->state.digest;
        file.game = std::make_shared<const SavedGame>(file.game->withHistory(std::make_shared<const GameHistory>(named)));
      }
    album.games.push_back(std::move(file.game));
  }
  std::stable_sort(album.games.begin(), album.games.end(),
                   [](const SavedGameRef& a, const SavedGameRef& b) { return a->created() > b->created(); });
  album.exemplars = readStoredFile(folder + "/exemplars.json", kMaxStoredExemplarsBytes);
  return album;
}
