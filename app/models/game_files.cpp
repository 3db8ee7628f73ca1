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
  QByteArray text;  // a joined file's content, while its state is still to be named
  // The state of a file read as it stands, named on the pool: the album's
  // texts are never all held at once.
  std::optional<GameFileState> named;
  bool tooLarge = false;
  bool unreadable = false;  // read, but not as a game
  // The journal beside it: what to do with it.
  enum class Journal { none, joined, remove, keepAside } journal = Journal::none;
  QString journalWhy;
  QByteArray joinedText;  // for joined: the file's new content, read as the game
};

// Reads one game file and the journal beside it, on the pool; writes nothing.
_FoundFile _readFound(const QFileInfo& info, bool hasJournal, qint64 maxBytes) {
  _FoundFile found;
  found.info = info;
  const QString uuid = _uuidOfFile(info);
  const auto readGame = [&uuid](const QByteArray& text, qint64& revision) {
    auto game = std::make_shared<const SavedGame>(SavedGame::fromFileText(text, &revision));
    if (!isCanonicalUuid(game->uuid()) || game->uuid() != uuid) throw std::runtime_error("its uuid is not its file name");
    return game;
  };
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
          found.journal = _FoundFile::Journal::joined;
          found.joinedText = std::move(joined.text);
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

struct GameFiles::Record {
  // The writer thread's, and writeNew's while no write of the game is
  // queued or runs.
  bool onDisk = false;  // a file of this run's knowledge stands there
  GameFileState state;
  StackSpans spans;
  bool laidOut = false;  // the file's stacks were found (its history can stay there)
  std::optional<GameHistory::Stacks> entries;  // the entries the file holds, by identity
  bool journalOnDisk = false;
  EntryTexts texts;
  // A history built from the file at a revision: the file's entries then.
  std::optional<std::pair<qint64, GameHistory::Stacks>> built;
  // The file was written whole from a play still standing on the file of
  // that revision, with these moves on top: the file now holds that file's
  // undo steps and the moves, so a later play on the same revision stands
  // on this file with only its newer moves on top.
  // A history still to be built from that revision is built from this
  // file, those moves left off. Kept after the play ends: a reopening may
  // stand on that revision still (the moves are few, made while a history
  // was built).
  std::optional<std::pair<qint64, std::vector<UndoEntryRef>>> onBase;
  bool wroteWhole = false;  // by the write running

  // Under mutex_.
  SavedGameRef pending;  // the newest play not yet on disk
  bool pendingFinished = false;
  std::vector<Done> waiting;
  bool queued = false;   // a write of it is queued
  bool writing = false;  // a write of it runs
  bool deferred = false;  // its play waits for the history it stands on
  int builds = 0;        // histories of it being built
  SavedGameRef acknowledged;  // the newest play on disk
  SavedGameRef lastPut;       // the newest play put
  std::optional<QString> failure;
  bool failedSinceFlush = false;
  std::optional<Clock::time_point> retryAt;
  bool deleted = false;
};

struct GameFiles::WriteResult {
  std::optional<QString> failure;
  bool deferred = false;  // the play waits for the history it stands on
  bool dropped = false;   // older than the file: nothing to write
};

GameFiles::GameFiles(QObject* parent) : QObject(parent) {
  fileWriter_ = [](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
    return writeStoredFile(path, content, stop);
  };
  filesWriter_ = [](const std::vector<StoredFileWrite>& files) { return writeStoredFiles(files); };
  thread_ = std::thread([this] { _run(); });
}

GameFiles::~GameFiles() {
  std::unique_lock lock(mutex_);
  // A history still being built on the pool queues its end here.
  idle_.wait(lock, [this] { return buildsOnPool_ == 0; });
  ending_ = true;
  stop_ = true;
  for (auto& [uuid, record] : records_)
    if (record.failure) record.pending = nullptr;
  wake_.notify_all();
  lock.unlock();
  thread_.join();
}

QString GameFiles::_path(const QString& uuid, const QString& suffix) const {
  return gamesFolderPath() + "/" + uuid + suffix;
}

GameFiles::Record& GameFiles::_record(const QString& uuid) { return records_[uuid]; }

GameFiles::Record& GameFiles::_lockedRecord(const QString& uuid) {
  std::lock_guard lock(mutex_);
  return records_[uuid];
}

void GameFiles::_queue(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  wake_.notify_all();
}

void GameFiles::_queuePlayWrite(const QString& uuid, Record& record) {
  // Under mutex_.
  if (std::exchange(record.queued, true)) return;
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
    // The next failed play to write again.
    std::optional<Clock::time_point> next;
    for (auto& [uuid, record] : records_)
      if (record.retryAt && record.pending && !record.deleted) next = next ? std::min(*next, *record.retryAt) : *record.retryAt;
    if (!next) {
      wake_.wait(lock);
      continue;
    }
    if (wake_.wait_until(lock, *next) == std::cv_status::no_timeout) continue;
    const Clock::time_point now = Clock::now();
    for (auto& [uuid, record] : records_)
      if (record.retryAt && *record.retryAt <= now && record.pending && !record.deleted) {
        record.retryAt.reset();
        _queuePlayWrite(uuid, record);
      }
  }
}

// --- Plays

void GameFiles::put(SavedGameRef play, PlayKind kind, Done done) {
  const QString uuid = play->uuid();
  std::lock_guard lock(mutex_);
  Record& record = _record(uuid);
  const auto tell = [this, done](Outcome outcome) {
    if (done) _tell([done, outcome] { done(outcome); });
  };
  if (record.deleted) return tell({.deleted = true});
  if (kind == PlayKind::ongoing && !record.pending && record.lastPut && _samePlayButClock(*record.lastPut, *play) &&
      std::abs(play->elapsedSeconds() - record.lastPut->elapsedSeconds()) < kClockOnlySeconds)
    return tell({});
  record.lastPut = play;
  // A play that ends stays one when an autosave of the next opening takes
  // its place: the whole write lets the history's memory go.
  record.pendingFinished = kind == PlayKind::finished || (record.pending && record.pendingFinished);
  record.pending = std::move(play);
  if (done) record.waiting.push_back(std::move(done));
  record.retryAt.reset();
  _queuePlayWrite(uuid, record);
}

SavedGameRef GameFiles::latestPlay(const QString& uuid) const {
  std::lock_guard lock(mutex_);
  const auto found = records_.find(uuid);
  if (found == records_.end() || found->second.deleted) return nullptr;
  return found->second.pending ? found->second.pending : found->second.acknowledged;
}

std::vector<GameFiles::Unsaved> GameFiles::unsavedPlays() const {
  std::lock_guard lock(mutex_);
  std::vector<Unsaved> plays;
  for (const auto& [uuid, record] : records_)
    if (record.pending && !record.deleted) plays.push_back({record.pending, record.failure});
  return plays;
}

void GameFiles::_writeWaiting(const QString& uuid) {
  SavedGameRef play;
  bool finished = false;
  Record* record = nullptr;
  {
    std::lock_guard lock(mutex_);
    record = &_record(uuid);
    record->queued = false;
    if (!record->pending || record->deleted) return;
    play = record->pending;
    finished = record->pendingFinished;
    record->writing = true;
    record->deferred = false;
  }
  record->wroteWhole = false;
  SavedGameRef resolved = _resolved(*record, play);
  const WriteResult result = _writePlay(*record, play, *resolved, finished);
  if (record->wroteWhole) {
    const auto* building = std::get_if<GameHistory::Building>(&play->history().state());
    if (building)
      record->onBase = std::pair(building->base.revision, building->top);
    else
      record->onBase.reset();
  }
  const bool letGo = record->wroteWhole && finished;
  std::vector<Done> told;
  Outcome outcome;
  [&] {
    std::lock_guard lock(mutex_);
    record->writing = false;
    idle_.notify_all();
    if (record->deleted || record->pending != play) return;  // the removal or a newer play took its place
    if (result.deferred) {
      record->deferred = true;
      if (record->builds > 0) return;  // written once the history is built
      // Nothing builds what it stands on any more: it is older than the
      // file, which holds a newer play.
    }
    if (result.failure && !result.deferred) {
      const bool first = !record->failure;
      record->failure = result.failure;
      record->failedSinceFlush = true;
      record->retryAt = Clock::now() + std::chrono::milliseconds(limits_.retryMs);
      told = std::move(record->waiting);
      record->waiting.clear();
      outcome.failure = result.failure;
      qWarning().noquote() << "GameFiles: a play could not be written:" << *result.failure;
      if (first) Q_EMIT playFailed(uuid, *result.failure);
    } else {
      if (result.deferred || result.dropped)
        qWarning().noquote() << "GameFiles: a play of" << uuid << "older than its file was not written";
      record->pending = nullptr;
      told = std::move(record->waiting);
      record->waiting.clear();
      if (std::exchange(record->failure, std::nullopt)) Q_EMIT playRecovered(uuid);
    }
  }();
  for (Done& done : told) _tell([done = std::move(done), outcome] { done(outcome); });
  // The play is over and in its file: once the album keeps it there (told
  // before this) and this thread lets it go, nothing holds its history, and
  // the memory it took goes back to the system.
  play.reset();
  resolved.reset();
  if (letGo) _tell([] { returnFreedMemory(); });
}

SavedGameRef GameFiles::_resolved(Record& record, const SavedGameRef& play) const {
  if (play->history().held()) return play;
  const std::optional<GameHistory::InFile> at = play->history().file();
  if (record.built && at && at->revision == record.built->first)
    return std::make_shared<const SavedGame>(
        play->withHistory(std::make_shared<const GameHistory>(_withBase(play->history(), record.built->second))));
  // Moves are only added while a history is built (undo and redo wait for
  // it), so a later play on the same file has the moves written as its
  // first ones.
  const auto* building = std::get_if<GameHistory::Building>(&play->history().state());
  if (building && record.onBase && record.onBase->first == building->base.revision && record.onDisk &&
      building->base.revision != record.state.revision) {
    const std::vector<UndoEntryRef>& written = record.onBase->second;
    if (building->top.size() >= written.size() && std::equal(written.begin(), written.end(), building->top.begin()))
      return std::make_shared<const SavedGame>(play->withHistory(std::make_shared<const GameHistory>(
          GameHistory::Building{{record.state.revision, record.state.size, record.spans}, _from(building->top, written.size())})));
  }
  return play;
}

// A long game's play goes to its journal, a few kilobytes a move, while the
// file holds the steps it starts from; the whole file is written when the
// journal has grown past its share of the file or the play ends, from the
// file's own bytes with the journal joined in, so no step is turned into
// text again. Anything else is written whole.
GameFiles::WriteResult GameFiles::_writePlay(Record& record, const SavedGameRef& put, const SavedGame& play,
                                             bool finished) {
  WriteResult result;
  if (ensureGamesFolder().isEmpty()) {
    result.failure = _noFolder();
    return result;
  }
  // The file's steps the play keeps, and those it adds on top.
  struct Plan {
    KeptSteps kept;
    GameHistory::Stacks added;
  };
  std::optional<Plan> plan;
  if (record.onDisk && record.laidOut && record.state.size >= limits_.journalFromBytes) {
    const GameHistory::State& state = play.history().state();
    if (const auto* in = std::get_if<GameHistory::InFile>(&state)) {
      if (in->revision == record.state.revision) plan = Plan{};
    } else if (const auto* building = std::get_if<GameHistory::Building>(&state)) {
      if (building->base.revision == record.state.revision)
        plan = Plan{{std::nullopt, building->top.empty() ? std::nullopt : std::optional<std::size_t>(0)},
                    {building->top, {}}};
    } else if (record.entries) {
      const auto& held = std::get<GameHistory::Stacks>(state);
      const std::size_t undo = _keptOf(held.undo, record.entries->undo), redo = _keptOf(held.redo, record.entries->redo);
      plan = Plan{{undo, redo}, {_from(held.undo, undo), _from(held.redo, redo)}};
    }
  }
  if (!plan) {
    result.failure = _writeWhole(record, put, play, finished, result);
    return result;
  }

  const QString path = _path(play.uuid(), kGameFileSuffix);
  const QString journalPath = _path(play.uuid(), kPlayJournalSuffix);
  QByteArray journal;
  try {
    const SavedGame steps = play.withHistory(std::make_shared<const GameHistory>(plan->added));
    const SavedGame::FileText body = steps.toFileText({.revision = record.state.revision + 1, .texts = &record.texts});
    journal = playJournalText(record.state, plan->kept, body.text);
  } catch (const std::exception& error) {
    result.failure = QStringLiteral("Could not write %1: %2").arg(play.uuid() + kPlayJournalSuffix, QString::fromUtf8(error.what()));
    return result;
  }
  record.texts.forgetUnused();
  // Joined, the file would be too large to read: it is written whole, its
  // oldest steps left out.
  if (record.state.size + journal.size() > limits_.maxGameFileBytes) {
    result.failure = _writeWhole(record, put, play, finished, result);
    return result;
  }
  const bool withinShare = journal.size() <= std::min(limits_.maxJournalBytes, record.state.size / 4);
  bool journalled = false;
  if (journal.size() <= limits_.maxJournalBytes) {
    if (const std::optional<QString> failure = fileWriter_(journalPath, journal, nullptr)) {
      // The play goes to the file instead.
      qWarning().noquote() << "GameFiles: the play goes to the game file whole -" << *failure;
    } else {
      journalled = record.journalOnDisk = true;
      std::lock_guard lock(mutex_);
      record.acknowledged = std::make_shared<const SavedGame>(play);
      if ((!finished || quitting_) && withinShare) return result;
      // The play is on disk: whoever waits for it hears so now, before the
      // long write that follows.
      if (record.pending == put) {
        record.pending = nullptr;
        for (Done& done : std::exchange(record.waiting, {})) _tell([done = std::move(done)] { done({}); });
        if (std::exchange(record.failure, std::nullopt)) Q_EMIT playRecovered(play.uuid());
      }
    }
  }
  const StoredFileRead file = readStoredFile(path, limits_.maxGameFileBytes);
  JoinedPlay joined;
  if (file.status == StoredFileRead::Status::read)
    joined = joinPlayJournal(std::string_view(file.bytes.constData(), file.bytes.size()),
                             std::string_view(journal.constData(), journal.size()));
  if (joined.outcome != JoinedPlay::Outcome::joined) {
    // The file is not the one known: the play is written whole from what it holds.
    record.onDisk = false;
    result.failure = _writeWhole(record, put, play, finished, result);
    return result;
  }
  if (std::optional<QString> failure = fileWriter_(path, joined.text, journalled ? &stop_ : nullptr)) {
    // A journal that holds the play keeps it; the next write or start joins it.
    if (!journalled) result.failure = failure;
    else qWarning().noquote() << "GameFiles: the play stays in its journal -" << *failure;
    return result;
  }
  std::optional<GameHistory::Stacks> entries;
  if (record.entries && plan->kept.undo && plan->kept.redo)
    entries = GameHistory::Stacks{_joined({record.entries->undo.begin(), record.entries->undo.begin() + static_cast<std::ptrdiff_t>(*plan->kept.undo)}, plan->added.undo),
                                  _joined({record.entries->redo.begin(), record.entries->redo.begin() + static_cast<std::ptrdiff_t>(*plan->kept.redo)}, plan->added.redo)};
  else if (play.history().held())
    entries = *play.history().held();
  _wroteWholeFile(record, put, play, {joined.text, joined.spans}, record.state.revision + 1, std::move(entries), finished);
  return result;
}

// The whole file from the play: its entries' texts, or, for a history still
// in the file, the file's own stacks copied.
std::optional<QString> GameFiles::_writeWhole(Record& record, const SavedGameRef& put, const SavedGame& play, bool finished,
                                              WriteResult& result) {
  const QString path = _path(play.uuid(), kGameFileSuffix);
  const qint64 revision = record.onDisk ? record.state.revision + 1 : std::max<qint64>(record.state.revision + 1, 1);
  SavedGame::FileText text;
  try {
    if (play.history().held()) {
      text = play.toFileText({.revision = revision, .texts = &record.texts, .maxBytes = limits_.maxGameFileBytes});
    } else {
      const GameHistory::InFile at = *play.history().file();
      const StoredFileRead file = readStoredFile(path, limits_.maxGameFileBytes);
      const bool there = file.status == StoredFileRead::Status::read && file.bytes.size() == at.fileSize &&
                         gameFileRevision(std::string_view(file.bytes.constData(), file.bytes.size()), at.spans) ==
                             at.revision;
      if (!there) {
        // The file moved past the history this play stands on: the play
        // waits for it to be built, or is older than the file.
        std::lock_guard lock(mutex_);
        if (record.builds > 0)
          result.deferred = true;
        else
          result.dropped = true;
        return std::nullopt;
      }
      const StackTexts stored = stackTextsIn(std::string_view(file.bytes.constData(), file.bytes.size()), at.spans);
      text = play.toFileText({.revision = revision, .stored = &stored, .texts = &record.texts, .maxBytes = limits_.maxGameFileBytes});
    }
  } catch (const std::exception& error) {
    return QStringLiteral("Could not write %1: %2").arg(play.uuid() + kGameFileSuffix, QString::fromUtf8(error.what()));
  }
  record.texts.forgetUnused();
  if (std::optional<QString> failure = fileWriter_(path, text.text, nullptr)) return failure;
  std::optional<GameHistory::Stacks> entries;
  if (const GameHistory::Stacks* held = play.history().held())
    entries = GameHistory::Stacks{_from(held->undo, text.undoLeftOut), _from(held->redo, text.redoLeftOut)};
  _wroteWholeFile(record, put, play, text, revision, std::move(entries), finished);
  return std::nullopt;
}

void GameFiles::_wroteWholeFile(Record& record, const SavedGameRef& put, const SavedGame& play,
                                const SavedGame::FileText& file, qint64 revision,
                                std::optional<GameHistory::Stacks> entries, bool finished) {
  const std::string_view text(file.text.constData(), file.text.size());
  record.onDisk = true;
  record.laidOut = true;
  record.wroteWhole = true;
  record.state = gameFileStateOf(text, file.spans, revision);
  record.spans = file.spans;
  record.entries = std::move(entries);
  // The journal is older than the file now; a start would find it so and
  // remove it, but it goes at once.
  if (record.journalOnDisk) {
    if (const std::optional<QString> failure = removeStoredFile(_path(play.uuid(), kPlayJournalSuffix)))
      qWarning().noquote() << "GameFiles:" << *failure;
    else
      record.journalOnDisk = false;
  }
  if (file.shortened) Q_EMIT historyShortened(play.uuid());
  const GameHistory::InFile at{revision, file.text.size(), file.spans};
  const auto inFile = std::make_shared<const SavedGame>(play.withHistory(std::make_shared<const GameHistory>(at)));
  if (finished) {
    // The play is over: its entries and their texts go, and the album keeps
    // the history in the file.
    record.entries.reset();
    record.built.reset();
    record.texts = {};
  }
  {
    std::lock_guard lock(mutex_);
    record.acknowledged = inFile;
    if (finished) record.lastPut = nullptr;  // it would keep the entries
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
    const qint64 revision = _lockedRecord(games[i]->uuid()).state.revision + 1;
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
    outcome[written[k]] = failures[k];
    if (failures[k]) {
      qWarning().noquote() << "GameFiles: a new game could not be written:" << *failures[k];
      continue;
    }
    Record& record = _lockedRecord(game.uuid());
    std::optional<GameHistory::Stacks> entries;
    if (const GameHistory::Stacks* held = game.history().held())
      entries = GameHistory::Stacks{_from(held->undo, texts[k].undoLeftOut), _from(held->redo, texts[k].redoLeftOut)};
    if (texts[k].shortened) Q_EMIT historyShortened(game.uuid());
    const std::string_view text(texts[k].text.constData(), texts[k].text.size());
    record.onDisk = record.laidOut = true;
    record.state = gameFileStateOf(text, texts[k].spans, revisions[k]);
    record.spans = texts[k].spans;
    record.entries = std::move(entries);
    // The album keeps a history in the file rather than in memory.
    const GameHistory::Stacks* held = game.history().held();
    const bool keepInFile = held && (!held->undo.empty() || !held->redo.empty());
    const GameHistory::InFile at{revisions[k], texts[k].text.size(), texts[k].spans};
    std::lock_guard lock(mutex_);
    record.acknowledged = keepInFile ? std::make_shared<const SavedGame>(game.withHistory(std::make_shared<const GameHistory>(at)))
                                : games[written[k]];
  }
  return outcome;
}

std::vector<std::optional<QString>> GameFiles::writeNew(const std::vector<SavedGameRef>& games) {
  {
    // Only a write of the same game comes first; those of others go on.
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] {
      return std::none_of(games.begin(), games.end(), [&](const SavedGameRef& game) {
        const auto found = records_.find(game->uuid());
        return found != records_.end() && (found->second.queued || found->second.writing || found->second.pending);
      });
    });
    for (const SavedGameRef& game : games) {
      Record& record = _record(game->uuid());
      record.writing = true;
      record.deleted = false;
    }
  }
  std::vector<std::optional<QString>> outcome = _writeNewFiles(games);
  std::lock_guard lock(mutex_);
  for (const SavedGameRef& game : games) _record(game->uuid()).writing = false;
  idle_.notify_all();
  return outcome;
}

void GameFiles::addNew(std::vector<SavedGameRef> games, BatchDone done) {
  _queue([this, games = std::move(games), done = std::move(done)] {
    std::vector<std::optional<QString>> outcome = _writeNewFiles(games);
    _tell([done, outcome = std::move(outcome)] { done(outcome); });
  });
}

// --- Removal

void GameFiles::remove(const QString& uuid, std::function<void(std::optional<QString>)> done) {
  std::vector<Done> told;
  {
    std::lock_guard lock(mutex_);
    Record& record = _record(uuid);
    record.deleted = true;
    record.pending = nullptr;
    record.acknowledged = nullptr;
    record.lastPut = nullptr;
    record.failure.reset();
    record.retryAt.reset();
    told = std::exchange(record.waiting, {});
    tasks_.push_back([this, uuid, done = std::move(done)] {
      Record* const record = &_lockedRecord(uuid);
      // The game file goes first: once it is gone, the game is; a journal
      // left without its file is removed by the next start.
      std::optional<QString> failure = removeStoredFile(_path(uuid, kGameFileSuffix));
      if (!failure) {
        if (const std::optional<QString> journal = removeStoredFile(_path(uuid, kPlayJournalSuffix)))
          qWarning().noquote() << "GameFiles:" << *journal;
        record->onDisk = record->journalOnDisk = false;
        record->entries.reset();
        record->built.reset();
        record->texts = {};
      }
      _tell([done, failure] { done(failure); });
    });
    wake_.notify_all();
  }
  for (Done& waiting : told) _tell([waiting = std::move(waiting)] { waiting({.deleted = true}); });
}

void GameFiles::keep(const QString& uuid) {
  std::lock_guard lock(mutex_);
  _record(uuid).deleted = false;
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

// The file's bytes when it stands at `at`; else none, and `why` says why.
std::optional<QByteArray> _readAt(const QString& path, const GameHistory::InFile& at, QString& why) {
  StoredFileRead file = readStoredFile(path, kMaxStoredGameBytes);
  if (file.status != StoredFileRead::Status::read) {
    why = file.status == StoredFileRead::Status::missing ? QStringLiteral("the file no longer exists") : file.reason;
    return std::nullopt;
  }
  if (file.bytes.size() != at.fileSize ||
      gameFileRevision(std::string_view(file.bytes.constData(), file.bytes.size()), at.spans) != at.revision) {
    why = QStringLiteral("the file changed since the game was read");
    return std::nullopt;
  }
  return std::move(file.bytes);
}

}  // namespace

void GameFiles::buildHistory(const QString& uuid, const GameHistory::InFile& at,
                             std::function<void(BuiltHistory)> done) {
  std::lock_guard lock(mutex_);
  ++_record(uuid).builds;
  tasks_.push_back([this, uuid, at, done = std::move(done)] {
    Record* const record = &_lockedRecord(uuid);
    if (record->built && record->built->first == at.revision) {
      BuiltHistory built{record->built->second, {}, {}};
      _builtOnPool(uuid, at.revision, built);
      _tell([done, built = std::move(built)] { done(built); });
      return;
    }
    const QString path = _path(uuid, kGameFileSuffix);
    QString why;
    std::optional<QByteArray> text = _readAt(path, at, why);
    // The file was written since from a play on `at` (the play left while
    // its history was built): it holds that history with the play's moves
    // on top, which the asker holds already.
    GameHistory::InFile from = at;
    std::size_t movesOnTop = 0;
    if (!text && record->onDisk && record->onBase && record->onBase->first == at.revision) {
      from = {record->state.revision, record->state.size, record->spans};
      movesOnTop = record->onBase->second.size();
      text = _readAt(path, from, why);
    }
    if (!text) {
      BuiltHistory built{{}, why, {}};
      _builtOnPool(uuid, at.revision, built);
      _tell([done, built = std::move(built)] { done(built); });
      return;
    }
    {
      std::lock_guard lock(mutex_);
      ++buildsOnPool_;
    }
    // Built on the pool from the bytes read here; what comes back is a task
    // of this thread, then a call on the UI thread.
    backgroundPool().start([this, uuid, from, movesOnTop, path, text = std::move(*text), done, build = historyBuilder_] {
      BuiltHistory built = build(path, text, from);
      std::lock_guard lock(mutex_);
      tasks_.push_back([this, uuid, from, movesOnTop, built = std::move(built), done] {
        _builtOnPool(uuid, from.revision, built);
        BuiltHistory asked = built;
        std::vector<UndoEntryRef>& undo = asked.stacks.undo;
        undo.resize(undo.size() - std::min(movesOnTop, undo.size()));
        _tell([done, asked = std::move(asked)] { done(asked); });
      });
      --buildsOnPool_;
      wake_.notify_all();
      idle_.notify_all();
    });
  });
  wake_.notify_all();
}

std::optional<GameFiles::BuiltHistory> GameFiles::buildHistoryNow(const QString& uuid, const GameHistory::InFile& at) {
  {
    std::lock_guard lock(mutex_);
    const auto found = records_.find(uuid);
    if (found != records_.end() && (found->second.queued || found->second.writing || found->second.pending))
      return std::nullopt;
    ++_record(uuid).builds;
  }
  const QString path = _path(uuid, kGameFileSuffix);
  QString why;
  std::optional<QByteArray> text = _readAt(path, at, why);
  BuiltHistory built = text ? historyBuilder_(path, *text, at) : BuiltHistory{{}, why, {}};
  // The owner learns the file's entries on its own thread.
  _queue([this, uuid, at, built] { _builtOnPool(uuid, at.revision, built); });
  return built;
}

void GameFiles::_builtOnPool(const QString& uuid, qint64 revision, BuiltHistory built) {
  std::lock_guard lock(mutex_);
  Record& record = _record(uuid);
  --record.builds;
  if (built.damage.isEmpty()) {
    if (record.onDisk && record.state.revision == revision && !record.entries) record.entries = built.stacks;
    // A file written whole from a play on that file holds its undo steps
    // and the play's moves.
    if (record.onDisk && record.onBase && record.onBase->first == revision && !record.entries) {
      const std::vector<UndoEntryRef>& top = record.onBase->second;
      record.entries = GameHistory::Stacks{_joined(built.stacks.undo, top),
                                           top.empty() ? built.stacks.redo : std::vector<UndoEntryRef>{}};
    }
    record.built = std::pair(revision, std::move(built.stacks));
  } else {
    if (!record.built || record.built->first != revision) {
      // The plays standing on it keep only their own steps.
      record.built = std::pair(revision, GameHistory::Stacks{});
    }
    // A play left while this history was built was written with its steps
    // copied as they stood, unreadable: the file is written again with the
    // play's own moves, unless a newer play is on its way.
    if (record.onDisk && record.onBase && record.onBase->first == revision && record.state.revision != revision &&
        !record.pending && record.acknowledged && !record.deleted) {
      record.pending = std::make_shared<const SavedGame>(record.acknowledged->withHistory(
          std::make_shared<const GameHistory>(GameHistory::Stacks{record.onBase->second, {}})));
      record.pendingFinished = true;
      record.onBase.reset();
      _queuePlayWrite(uuid, record);
    }
  }
  if (record.deferred && record.pending) {
    record.deferred = false;
    _queuePlayWrite(uuid, record);
  }
  idle_.notify_all();
}

// --- Quit

std::vector<GameFiles::Unsaved> GameFiles::flush() {
  std::unique_lock lock(mutex_);
  quitting_ = true;
  for (auto& [uuid, record] : records_) {
    record.failedSinceFlush = false;
    // A play that failed is tried once more now.
    if (record.pending && !record.deleted && record.retryAt) {
      record.retryAt.reset();
      _queuePlayWrite(uuid, record);
    }
  }
  wake_.notify_all();
  idle_.wait(lock, [this] {
    return std::all_of(records_.begin(), records_.end(), [](const auto& entry) {
      const Record& record = entry.second;
      return !record.pending || record.deleted || (record.failedSinceFlush && !record.queued && !record.writing);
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
           std::none_of(records_.begin(), records_.end(), [](const auto& entry) {
             const Record& record = entry.second;
             return record.queued || record.writing || (record.deferred && record.builds > 0);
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
      &backgroundPool(), files,
      [&journals, maxBytes](const QFileInfo& info) { return _readFound(info, journals.contains(_uuidOfFile(info)), maxBytes); });

  // Journals without their game file: a removal cut short.
  for (const QString& uuid : journals)
    if (!QFileInfo::exists(folder + "/" + uuid + kGameFileSuffix))
      if (const std::optional<QString> failure = removeStoredFile(folder + "/" + uuid + kPlayJournalSuffix))
        qWarning().noquote() << "GameFiles:" << *failure;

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
    Record& record = _lockedRecord(uuid);
    // What the files hold now is what this owner knows of them.
    record.entries.reset();
    record.built.reset();
    record.onBase.reset();
    record.texts = {};
    record.journalOnDisk = false;
    {
      std::lock_guard lock(mutex_);
      record.acknowledged = record.lastPut = nullptr;
    }
    switch (file.journal) {
      case _FoundFile::Journal::none:
        break;
      case _FoundFile::Journal::remove:
        qInfo().noquote() << "GameFiles: removed" << uuid + kPlayJournalSuffix << "-" << file.journalWhy;
        if (const std::optional<QString> failure = removeStoredFile(journalPath)) qWarning().noquote() << "GameFiles:" << *failure;
        break;
      case _FoundFile::Journal::keepAside:
        keepDamagedFile(journalPath, file.journalWhy);
        album.journalsKeptAside.append(playerNameOf(*file.game));
        break;
      case _FoundFile::Journal::joined:
        if (const std::optional<QString> failure = fileWriter_(file.info.filePath(), file.joinedText, nullptr)) {
          // The play is held whole in memory and its journal stays for the
          // next start; the next write of the game is whole.
          qWarning().noquote() << "GameFiles: the play of" << uuid << "stays beside its game file -" << *failure;
          try {
            file.game = std::make_shared<const SavedGame>(
                SavedGame::fromJson(ordered_json::parse(file.joinedText.begin(), file.joinedText.end())));
          } catch (const std::exception&) {
          }
          record.journalOnDisk = true;
          file.text.clear();
          break;
        }
        if (const std::optional<QString> failure = removeStoredFile(journalPath))
          qWarning().noquote() << "GameFiles:" << *failure;
        file.text = std::move(file.joinedText);
        file.size = file.text.size();
        break;
    }
    if (file.named) {
      record.onDisk = record.laidOut = true;
      record.spans = file.game->history().file()->spans;
      record.state = *file.named;
    } else if (!file.text.isEmpty()) {
      const std::string_view text(file.text.constData(), file.text.size());
      if (const std::optional<GameHistory::InFile> at = file.game->history().file()) {
        record.onDisk = record.laidOut = true;
        record.spans = at->spans;
        record.state = gameFileStateOf(text, at->spans, file.revision);
      } else {
        // A file laid out in another way: its stacks are held, and it is
        // written whole.
        record.onDisk = true;
        record.state = {file.revision, file.size, {}};
      }
    } else if (file.size > 0) {
      // Read as it stands but laid out in another way: as above.
      record.onDisk = true;
      record.state = {file.revision, file.size, {}};
    } else {
      record.state.revision = file.revision;
    }
    album.games.push_back(std::move(file.game));
  }
  std::stable_sort(album.games.begin(), album.games.end(),
                   [](const SavedGameRef& a, const SavedGameRef& b) { return a->created() > b->created(); });
  return album;
}
