#include "app/models/saved_game_store.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/background_pool.h"
#include "app/models/games_folder.h"
#include "app/models/play_journal.h"
#include "app/models/stored_files.h"

using nlohmann::ordered_json;

namespace {

const QString kGameFileSuffix = QStringLiteral(".kvrjson");
const QString kExemplarsFile = QStringLiteral("exemplars.json");

QByteArray _compactUtf8(const ordered_json& json) {
  return QByteArray::fromStdString(json.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

QString _noFolder() { return QStringLiteral("Could not create the games folder %1").arg(gamesFolderPath()); }

std::optional<QFileInfoList> _listFiles(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.isDir() || !info.isReadable()) return std::nullopt;
  return QDir(folder).entryInfoList(QDir::Files, QDir::Name);
}

QString _key(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty) {
  return QStringLiteral("%1_%2_%3").arg(code(mapType)).arg(code(adjType)).arg(code(difficulty));
}

template <class Exemplars>
auto _findKey(Exemplars& exemplars, const QString& key) {
  return std::find_if(exemplars.begin(), exemplars.end(), [&](const auto& entry) { return entry.first == key; });
}

SavedGameRef _firstWithUuid(const std::vector<SavedGameRef>& games, const QString& uuid) {
  const auto game = std::find_if(games.begin(), games.end(), [&](const SavedGameRef& g) { return g->uuid() == uuid; });
  return game == games.end() ? nullptr : *game;
}

// The game file's text `text` with the play journal at `journalPath` joined
// in (the program was stopped while the game was played), or `text` as it is
// when there is no journal there. With `writeJoined`, the joined text is
// written to the file at `path`, which then holds the play, and the journal
// is removed; `inMemoryOnly` is set when the play is in the text returned
// but not in the file. A journal written for another state of the file is
// removed, and one that cannot be read is kept aside.
QByteArray _joinedWithJournal(const QString& path, QByteArray text, const QString& journalPath, bool writeJoined,
                              bool& inMemoryOnly) {
  const QString name = QFileInfo(journalPath).fileName();
  const StoredFileRead journal = readStoredFile(journalPath, kMaxStoredGameBytes);
  if (journal.status == StoredFileRead::Status::missing) return text;
  if (journal.status != StoredFileRead::Status::read) {
    keepDamagedFile(journalPath, journal.reason);
    return text;
  }
  JoinedPlay joined = joinPlayJournal(std::string_view(text.constData(), text.size()),
                                      std::string_view(journal.bytes.constData(), journal.bytes.size()));
  if (joined.outcome == JoinedPlay::Outcome::damaged) {
    keepDamagedFile(journalPath, joined.why);
    return text;
  }
  if (joined.outcome == JoinedPlay::Outcome::stale) {
    qInfo().noquote() << "SavedGameStore: removed" << name << "-" << joined.why;
    QFile::remove(journalPath);
    return text;
  }
  inMemoryOnly = true;
  if (!writeJoined) return std::move(joined.text);
  if (const std::optional<QString> failure = writeStoredFile(path, joined.text)) {
    qWarning().noquote() << "SavedGameStore: the play of" << name << "stays beside its game file -" << *failure;
  } else {
    QFile::remove(journalPath);
    inMemoryOnly = false;
  }
  return std::move(joined.text);
}

// One game file, or null when it is not a readable game whose uuid is its
// file name; `read`, when given, receives the file's content. A play
// journal beside the file is joined in first, and with `writeJoined` into
// the file too; a play that is then only in memory is held whole.
SavedGameRef _readGameFile(const QFileInfo& info, QByteArray* read = nullptr, bool writeJoined = false) {
  try {
    StoredFileRead file = readStoredFile(info.filePath(), kMaxStoredGameBytes);
    if (file.status == StoredFileRead::Status::missing) throw std::runtime_error("it no longer exists");
    if (file.status != StoredFileRead::Status::read) throw std::runtime_error(file.reason.toStdString());
    const QString journal = info.filePath().chopped(kGameFileSuffix.size()) + kPlayJournalSuffix;
    bool inMemoryOnly = false;
    if (QFileInfo::exists(journal))
      file.bytes = _joinedWithJournal(info.filePath(), std::move(file.bytes), journal, writeJoined, inMemoryOnly);
    const QByteArray& text = file.bytes;
    auto game = std::make_shared<const SavedGame>(
        inMemoryOnly ? SavedGame::fromJson(ordered_json::parse(text.begin(), text.end()))
                     : SavedGame::fromFileText(text, info.filePath()));
    const QString expectedUuid = info.fileName().chopped(kGameFileSuffix.size());
    if (!isCanonicalUuid(game->uuid()) || game->uuid() != expectedUuid)
      throw std::runtime_error("its uuid is not its file name");
    if (read) *read = text;
    return game;
  } catch (const std::exception& error) {
    qDebug().noquote() << "SavedGameStore: skipped" << info.fileName() << "-" << error.what();
    return nullptr;
  }
}

// The exemplars as stored: none when the file is missing, unreadable or not
// a JSON object; otherwise its entries up to the first that is not a text.
// `damage` says why a file that is there could not be read whole.
std::optional<SavedGameStore::ExemplarMap> _readExemplars(const QString& folder, QString& damage) {
  const StoredFileRead file = readStoredFile(folder + "/" + kExemplarsFile, kMaxStoredExemplarsBytes);
  if (file.status == StoredFileRead::Status::missing) return std::nullopt;
  if (file.status == StoredFileRead::Status::refused) {
    damage = file.reason;
    return std::nullopt;
  }
  const ordered_json json = ordered_json::parse(file.bytes.begin(), file.bytes.end(), nullptr, false);
  if (!json.is_object()) {
    damage = QStringLiteral("it is not a JSON object");
    return std::nullopt;
  }
  SavedGameStore::ExemplarMap exemplars;
  for (const auto& [key, value] : json.items()) {
    if (!value.is_string()) {
      damage = QStringLiteral("the entry %1 is not a text").arg(QString::fromStdString(key));
      break;
    }
    exemplars.emplace_back(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
  }
  return exemplars;
}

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
  if (!isCanonicalUuid(uuid) || uuid != info.fileName().chopped(kGameFileSuffix.size())) return std::nullopt;
  // As SavedGame reads the codes.
  return 2 * (*reader.mapType <= 0 ? 0 : 1) + (*reader.adjType <= 0 ? 0 : 1);
}

SavedGameStore::KindCounts _countKinds(const QFileInfoList& files) {
  SavedGameStore::KindCounts counts{};
  for (const QFileInfo& info : files)
    if (const std::optional<int> kind = _kindOfGameFile(info)) ++counts[*kind];
  return counts;
}

// The index of the game's board kind among the kind counts.
int _kindOf(const SavedGame& game) { return 2 * code(game.mapType()) + code(game.adjType()); }

struct _Album {
  std::vector<SavedGameRef> games;
  std::optional<SavedGameStore::ExemplarMap> exemplars;
  QString exemplarsDamage;
  QStringList tooLarge;  // the game files skipped for their size
};

// Runs on the store's reader thread, which is no thread of the global pool:
// the files are parsed in parallel on that pool, whose threads may all be
// busy or be a single one, and waiting there for them never waits on itself.
// The album is sorted newest first (files listed in name order break ties).
// Before the files are parsed, `counted` receives the board kinds their
// first bytes name, and `beforeParse` runs.
_Album _readAlbum(const QString& folder, const std::function<void(SavedGameStore::KindCounts)>& counted,
                  const std::function<void()>& beforeParse) {
  if (!QDir().mkpath(folder)) throw std::runtime_error("could not create the games folder");
  std::optional<QFileInfoList> files = _listFiles(folder);
  if (!files) throw std::runtime_error("could not list the games folder");
  // Only regular files are games: a link or a special file is passed over.
  files->removeIf([](const QFileInfo& info) {
    return !info.fileName().endsWith(kGameFileSuffix) || info.isSymLink() || !info.isFile();
  });

  counted(_countKinds(*files));
  if (beforeParse) beforeParse();

  _Album album;
  album.games = QtConcurrent::blockingMapped<std::vector<SavedGameRef>>(
      &backgroundPool(), *files, [](const QFileInfo& info) { return _readGameFile(info, nullptr, true); });
  // The files skipped for their size, told to the player: the game is there,
  // only too large for the reader (the sizes are those of the listing).
  for (qsizetype i = 0; i < files->size(); ++i)
    if (!album.games[i] && (*files)[i].size() > kMaxStoredGameBytes) album.tooLarge.append((*files)[i].fileName());
  std::erase(album.games, nullptr);
  std::stable_sort(album.games.begin(), album.games.end(),
                   [](const SavedGameRef& a, const SavedGameRef& b) { return a->created() > b->created(); });
  album.exemplars = _readExemplars(folder, album.exemplarsDamage);
  return album;
}

}  // namespace

SavedGameStore::SavedGameStore(QObject* parent) : QObject(parent) {
  writer_.setMaxThreadCount(1);
  reader_.setMaxThreadCount(1);
}

SavedGameStore::~SavedGameStore() { waitForBackgroundWrites(); }

void SavedGameStore::waitForBackgroundWrites() { writer_.waitForDone(); }

void SavedGameStore::saveInBackground(SavedGameRef game) {
  if (!isCanonicalUuid(game->uuid())) return;
  _queueWrite(std::move(game), nullptr);
}

void SavedGameStore::saveBack(SavedGameRef game, SaveBackDone done) {
  if (!isCanonicalUuid(game->uuid())) {
    done(QStringLiteral("Not a game name: %1").arg(game->uuid()));
    return;
  }
  _queueWrite(game, std::move(done));
  _putInAlbum(std::move(game));
}

void SavedGameStore::writeAgain(SavedGameRef game, SaveBackDone done) {
  if (!isCanonicalUuid(game->uuid())) {
    done(QStringLiteral("Not a game name: %1").arg(game->uuid()));
    return;
  }
  _queueWrite(std::move(game), std::move(done));
}

void SavedGameStore::addAllWhenWritten(std::vector<SavedGameRef> games, BatchDone done, QFuture<void> after) {
  for (const SavedGameRef& game : games)
    if (isCanonicalUuid(game->uuid())) ++adding_[_kindOf(*game)];
  Q_EMIT changed();
  // A task of its own after those queued: the games are new, so no write of
  // them waits, and the entry texts of the play being saved are not theirs.
  writer_.start([this, games = std::move(games), done = std::move(done), after = std::move(after)]() mutable {
    try {
      after.waitForFinished();
    } catch (...) {
      // What it stood for failed and said so; the games are written all the same.
    }
    std::vector<std::optional<QString>> outcome = _writeNewGames(games);
    QMetaObject::invokeMethod(
        this,
        [this, games, outcome = std::move(outcome), done] {
          for (std::size_t i = 0; i < games.size(); ++i) {
            if (!isCanonicalUuid(games[i]->uuid())) continue;
            --adding_[_kindOf(*games[i])];
            if (outcome[i]) continue;
            const auto same = std::find_if(games_.begin(), games_.end(),
                                           [&](const SavedGameRef& g) { return g->uuid() == games[i]->uuid(); });
            if (same != games_.end())
              *same = games[i];
            else
              games_.push_back(games[i]);
          }
          Q_EMIT changed();
          done(outcome);
        },
        Qt::QueuedConnection);
  });
}

std::vector<std::optional<QString>> SavedGameStore::_writeNewGames(const std::vector<SavedGameRef>& games) {
  std::vector<std::optional<QString>> outcome(games.size());
  const QString folder = ensureGamesFolder();
  if (folder.isEmpty()) {
    std::fill(outcome.begin(), outcome.end(), _noFolder());
  } else {
    std::vector<StoredFileWrite> files;
    std::vector<std::size_t> written;  // the game of each file
    std::vector<StackSpans> spans;
    for (std::size_t i = 0; i < games.size(); ++i) {
      const QString name = games[i]->uuid() + kGameFileSuffix;
      if (!isCanonicalUuid(games[i]->uuid())) {
        outcome[i] = QStringLiteral("Not a game name: %1").arg(games[i]->uuid());
        continue;
      }
      try {
        StackSpans stacks;
        files.push_back({folder + "/" + name, games[i]->toFileText(&stacks)});
        spans.push_back(stacks);
        written.push_back(i);
      } catch (const std::exception& error) {
        outcome[i] = QStringLiteral("Could not write %1: %2").arg(name, QString::fromUtf8(error.what()));
      }
    }
    const std::vector<std::optional<QString>> failures = filesWriter_(files);
    for (std::size_t k = 0; k < files.size(); ++k) {
      const SavedGame& game = *games[written[k]];
      outcome[written[k]] = failures[k];
      if (failures[k]) continue;
      // As after every write of a game: its history stands in the file.
      const std::string_view text(files[k].content.constData(), files[k].content.size());
      game.history().storedAt({files[k].path, files[k].content.size(), fingerprintOutsideStacks(text, spans[k]), spans[k]});
    }
  }
  for (const std::optional<QString>& failure : outcome)
    if (failure) qWarning().noquote() << "SavedGameStore: background write failed:" << *failure;
  return outcome;
}

void SavedGameStore::_putInAlbum(SavedGameRef game) {
  const auto same =
      std::find_if(games_.begin(), games_.end(), [&](const SavedGameRef& g) { return g->uuid() == game->uuid(); });
  if (same != games_.end())
    *same = std::move(game);
  else
    games_.push_back(std::move(game));
  Q_EMIT changed();
}

void SavedGameStore::_queueWrite(SavedGameRef game, SaveBackDone done) {
  std::lock_guard lock(waitingMutex_);
  Waiting& waiting = waiting_[game->uuid()];
  waiting.game = std::move(game);
  if (done) waiting.done = std::move(done);  // a save-back stays one when a later write takes its place
  if (std::exchange(writing_, true)) return;
  writer_.start([this] { _writeWaitingGames(); });
}

void SavedGameStore::_writeWaitingGames() {
  for (;;) {
    Waiting waiting;
    {
      std::lock_guard lock(waitingMutex_);
      writingUuid_.clear();
      written_.notify_all();
      if (waiting_.empty()) {
        writing_ = false;
        return;
      }
      writingUuid_ = waiting_.begin()->first;
      waiting = std::move(waiting_.begin()->second);
      waiting_.erase(waiting_.begin());
    }
    const SavedGame& game = *waiting.game;
    const std::optional<QString> failure = waiting.done ? _writeLastOfPlay(game) : _writePlay(game, false);
    if (failure) {
      qWarning().noquote() << "SavedGameStore: background write failed:" << *failure;
      Q_EMIT backgroundSaveFailed(game.uuid(), *failure);
    } else {
      Q_EMIT backgroundSaved(game.uuid());
    }
    if (waiting.done)
      QMetaObject::invokeMethod(
          this, [done = std::move(waiting.done), failure] { done(failure); }, Qt::QueuedConnection);
  }
}

std::optional<QString> SavedGameStore::_writeLastOfPlay(const SavedGame& game) {
  const std::optional<QString> failure = _writePlay(game, true);
  // The next autosave is of another play and makes its own texts, and the
  // entries of this one go.
  entryTexts_ = {};
  std::lock_guard lock(fileStacksMutex_);
  if (const auto known = fileStacks_.find(game.uuid()); known != fileStacks_.end()) known->second.entries.reset();
  return failure;
}

void SavedGameStore::rememberBuiltHistory(const QString& uuid, const GameHistory::Location& at,
                                          GameHistory::Stacks stacks) {
  // A write of the game since has replaced the file, or will: the writer
  // finds that the file is no longer `at`, and writes it whole.
  std::lock_guard lock(fileStacksMutex_);
  fileStacks_[uuid] = {at, std::move(stacks)};
}

struct SavedGameStore::PlayOnFile {
  GameHistory::Location file;                  // the game file as it stands on disk
  std::shared_ptr<const HeldStoredFile> held;  // that file, held open for a whole write
  std::string digest;                          // of its bytes outside the stacks
  KeptSteps kept;                              // its steps that the play keeps
  GameHistory::Stacks added;                   // the play's steps on top of them
  std::optional<GameHistory::Stacks> whole;    // the play's stacks, when held
};

namespace {

// How many of `onFile`, the oldest first, the stack `play` keeps: entries are
// shared and never change, so the same entry is the same step.
std::size_t _keptOf(const std::vector<UndoEntryRef>& play, const std::vector<UndoEntryRef>& onFile) {
  std::size_t kept = 0;
  while (kept < play.size() && kept < onFile.size() && play[kept] == onFile[kept]) ++kept;
  return kept;
}

}  // namespace

std::optional<SavedGameStore::PlayOnFile> SavedGameStore::_playOnFile(const SavedGame& game, const QString& path) {
  PlayOnFile play;
  const GameHistory::State state = game.history().state();
  if (const auto* at = std::get_if<GameHistory::Location>(&state)) {
    play.file = *at;  // the play keeps the file's steps, all of them
  } else if (const auto* building = std::get_if<GameHistory::Building>(&state)) {
    // The steps made on top of the history still being built from its
    // file; once there are any, the redo steps are theirs.
    if (!building->source) return std::nullopt;
    play.file = building->source->at;
    if (!building->top.undo.empty()) {
      play.kept.redo = 0;
      play.added = building->top;
    }
  } else {
    const GameHistory::Stacks& held = std::get<GameHistory::Stacks>(state);
    std::lock_guard lock(fileStacksMutex_);
    const auto known = fileStacks_.find(game.uuid());
    if (known == fileStacks_.end() || !known->second.entries) return std::nullopt;
    play.file = known->second.at;
    const GameHistory::Stacks& onFile = *known->second.entries;
    play.kept = {_keptOf(held.undo, onFile.undo), _keptOf(held.redo, onFile.redo)};
    play.added.undo.assign(held.undo.begin() + static_cast<std::ptrdiff_t>(*play.kept.undo), held.undo.end());
    play.added.redo.assign(held.redo.begin() + static_cast<std::ptrdiff_t>(*play.kept.redo), held.redo.end());
    play.whole = held;
  }
  if (play.file.path != path || play.file.fileSize < journalFromBytes_) return std::nullopt;
  // The file must be on disk as it is known: its size and its bytes outside
  // the stacks, which tell its play apart.
  const GameHistory::SourceRef held = GameHistory::holdIfUnchanged(play.file, &play.digest);
  if (!held) return std::nullopt;
  play.held = held->file;
  return play;
}

// A long game's play goes to its journal, a few kilobytes a move, while the
// file holds the steps it starts from; the whole file is written only when
// the journal has grown past its share of the file, or the play ends, and
// then from the file's own bytes with the journal joined in, so no step is
// turned into text again. Anything else is written whole, as every game was.
std::optional<QString> SavedGameStore::_writePlay(const SavedGame& game, bool lastOfPlay) {
  const QString folder = ensureGamesFolder();
  if (folder.isEmpty()) return _noFolder();
  const QString path = folder + "/" + game.uuid() + kGameFileSuffix;
  std::optional<PlayOnFile> play = _playOnFile(game, path);
  if (!play) return _writeStored(game, &entryTexts_);
  QByteArray journal;
  try {
    const SavedGame steps = game.withHistory(std::make_shared<const GameHistory>(play->added));
    journal = playJournalText(play->file.fileSize, play->digest, play->kept, steps.toFileText(nullptr, &entryTexts_));
  } catch (const std::exception& error) {
    return QStringLiteral("Could not write %1: %2").arg(game.uuid() + kPlayJournalSuffix, QString::fromUtf8(error.what()));
  }
  entryTexts_.forgetUnused();
  // Joined, the file would be too large to read: it is written whole, its
  // oldest steps left out.
  if (play->file.fileSize + journal.size() > maxGameFileBytes_) return _writeStored(game, &entryTexts_);
  // The journal goes first whenever it is quick to write, also before a
  // whole write: the play is on disk before that long write begins.
  if (journal.size() <= maxJournalBytes_)
    if (std::optional<QString> failure = fileWriter_(folder + "/" + game.uuid() + kPlayJournalSuffix, journal))
      return failure;
  if (!lastOfPlay && journal.size() <= std::min(maxJournalBytes_, play->file.fileSize / 4)) return std::nullopt;
  const StoredFileRead file = play->held->readAll();
  if (file.status != StoredFileRead::Status::read) return _writeStored(game, &entryTexts_);
  const JoinedPlay joined = joinPlayJournal(std::string_view(file.bytes.constData(), file.bytes.size()),
                                            std::string_view(journal.constData(), journal.size()));
  if (joined.outcome != JoinedPlay::Outcome::joined) return _writeStored(game, &entryTexts_);
  if (std::optional<QString> failure = fileWriter_(path, joined.text)) return failure;
  _wroteWhole(game, path, joined.text, joined.spans, play->whole);
  return std::nullopt;
}

void SavedGameStore::_wroteWhole(const SavedGame& game, const QString& path, const QByteArray& content,
                                 const StackSpans& spans, std::optional<GameHistory::Stacks> entries) {
  // The album keeps the game's history in the file just written, not in
  // memory: the entries the current game plays with are its own.
  const std::string_view written(content.constData(), content.size());
  const GameHistory::Location at{path, content.size(), fingerprintOutsideStacks(written, spans), spans};
  game.history().storedAt(at);
  {
    std::lock_guard lock(fileStacksMutex_);
    fileStacks_[game.uuid()] = {at, std::move(entries)};
  }
  QFile journal(path.chopped(kGameFileSuffix.size()) + kPlayJournalSuffix);
  if (journal.exists() && !journal.remove())
    qWarning().noquote() << "SavedGameStore: could not remove" << journal.fileName() << "-" << journal.errorString();
}

// Writes the game's file with the entry texts kept from the last write, when
// given (the writer thread's own); then the game's history stands there.
std::optional<QString> SavedGameStore::_writeStored(const SavedGame& game, EntryTexts* texts) {
  const QString folder = ensureGamesFolder();
  if (folder.isEmpty()) return _noFolder();
  StackSpans spans;
  QByteArray content;
  bool shortened = false;
  // On the writer thread, the entries written, when the history holds them:
  // the journals of the play name them in the file.
  std::optional<GameHistory::Stacks> held;
  if (texts)
    if (GameHistory::State state = game.history().state(); auto* stacks = std::get_if<GameHistory::Stacks>(&state))
      held = std::move(*stacks);
  try {
    content = game.toFileText(&spans, texts, maxGameFileBytes_, &shortened);
  } catch (const std::exception& error) {
    return QStringLiteral("Could not write %1: %2").arg(game.uuid() + kGameFileSuffix, QString::fromUtf8(error.what()));
  }
  if (texts) texts->forgetUnused();
  const QString path = folder + "/" + game.uuid() + kGameFileSuffix;
  if (std::optional<QString> failure = fileWriter_(path, content)) return failure;
  if (shortened) Q_EMIT historyShortened(game.uuid());
  _wroteWhole(game, path, content, spans, shortened ? std::nullopt : held);
  return std::nullopt;
}

void SavedGameStore::_waitForWritesOf(const QString& uuid) {
  // The writes of other games go on.
  std::unique_lock lock(waitingMutex_);
  written_.wait(lock, [&] { return !waiting_.contains(uuid) && writingUuid_ != uuid; });
}

SavedGameRef SavedGameStore::readStored(const QString& uuid, QByteArray* read) {
  if (!isCanonicalUuid(uuid)) return nullptr;
  _waitForWritesOf(uuid);
  const QFileInfo file(gamesFolderPath() + "/" + uuid + kGameFileSuffix);
  return file.exists() ? _readGameFile(file, read) : nullptr;
}

SavedGameRef SavedGameStore::latestOf(const SavedGameRef& known, GameHistory::SourceRef* source) {
  if (!isCanonicalUuid(known->uuid())) return nullptr;
  _waitForWritesOf(known->uuid());
  if (GameHistory::SourceRef held = known->history().holdIfUnchanged()) {
    if (source) *source = std::move(held);
    return known;
  }
  QByteArray read;
  SavedGameRef stored = readStored(known->uuid(), &read);
  if (source) *source = stored ? stored->history().sourceIn(std::move(read)) : nullptr;
  return stored;
}

QFuture<void> SavedGameStore::load() {
  // Continued on the application object, which outlives the read; the store
  // may not.
  const QPointer<SavedGameStore> self(this);
  auto counted = [self](KindCounts counts) {
    QMetaObject::invokeMethod(
        qApp,
        [self, counts] {
          if (!self) return;
          self->earlyKindCounts_ = counts;
          Q_EMIT self->changed();
        },
        Qt::QueuedConnection);
  };
  return QtConcurrent::run(&reader_, _readAlbum, gamesFolderPath(), std::move(counted), beforeParse_)
      .then(qApp, [this, self](QFuture<_Album> read) {
    if (!self) return;
    // Posted before the album, the early counts have arrived, if there are any.
    const bool hadEarlyCounts = std::exchange(earlyKindCounts_, std::nullopt).has_value();
    _Album album;
    try {
      album = read.takeResult();
    } catch (...) {
      if (hadEarlyCounts) Q_EMIT changed();
      throw;
    }
    games_ = std::move(album.games);
    if (album.exemplars) exemplars_ = std::move(*album.exemplars);
    exemplarsDamage_ = album.exemplarsDamage;
    if (!exemplarsDamage_.isEmpty())
      qWarning().noquote() << "SavedGameStore: exemplars.json could not be read:" << exemplarsDamage_;
    Q_EMIT changed();
    _tellTooLarge(album.tooLarge);
  });
}

void SavedGameStore::_tellTooLarge(const QStringList& skipped) {
  QStringList untold;
  for (const QString& name : skipped)
    if (toldTooLarge_.insert(name).second) untold.append(name);
  if (!untold.isEmpty()) Q_EMIT gameFilesTooLarge(untold);
}

int SavedGameStore::kindCount(SudokuMapType mapType, SudokuAdjType adjType) const {
  const int kind = 2 * code(mapType) + code(adjType);
  if (earlyKindCounts_) return (*earlyKindCounts_)[kind] + adding_[kind];
  return adding_[kind] + static_cast<int>(std::count_if(games_.begin(), games_.end(), [&](const SavedGameRef& game) {
    return game->mapType() == mapType && game->adjType() == adjType;
  }));
}

std::optional<QString> SavedGameStore::save(SavedGameRef game) {
  if (!isCanonicalUuid(game->uuid())) return QStringLiteral("Not a game name: %1").arg(game->uuid());
  // Only a write of the same file comes first: those of other games, and
  // the histories they may wait for, go on. The entry texts kept are the
  // writer's.
  _waitForWritesOf(game->uuid());
  if (std::optional<QString> failure = _writeStored(*game, nullptr)) return failure;
  _putInAlbum(std::move(game));
  return std::nullopt;
}

std::optional<QString> SavedGameStore::deleteGame(const QString& uuid) {
  if (!isCanonicalUuid(uuid)) return QStringLiteral("Not a game name: %1").arg(uuid);
  // No write of the game waiting may bring the file back, and the one
  // running ends first; the writes of other games go on.
  {
    std::lock_guard lock(waitingMutex_);
    waiting_.erase(uuid);
  }
  _waitForWritesOf(uuid);
  const QString folder = ensureGamesFolder();
  if (folder.isEmpty()) return _noFolder();
  QFile file(folder + "/" + uuid + kGameFileSuffix);
  if (file.exists() && !file.remove())
    return QStringLiteral("Could not delete %1: %2").arg(uuid + kGameFileSuffix, file.errorString());
  QFile::remove(folder + "/" + uuid + kPlayJournalSuffix);
  {
    std::lock_guard lock(fileStacksMutex_);
    fileStacks_.erase(uuid);
  }
  if (auto error = deleteGridImage(uuid)) return error;

  std::erase_if(games_, [&](const SavedGameRef& g) { return g->uuid() == uuid; });
  std::erase_if(exemplars_, [&](const auto& entry) { return entry.second == uuid; });
  _saveExemplars();
  Q_EMIT changed();
  return std::nullopt;
}

std::optional<QString> SavedGameStore::saveGridImage(const QString& uuid, qint64 thumbSig, const QByteArray& png) {
  if (auto error = deleteGridImage(uuid)) return error;
  return writeStoredFile(gamesFolderPath() + "/" + gridImageFileName(uuid, thumbSig), png);
}

std::optional<QString> SavedGameStore::deleteGridImage(const QString& uuid) {
  if (!isCanonicalUuid(uuid)) return QStringLiteral("Not a game name: %1").arg(uuid);
  const QString folder = ensureGamesFolder();
  if (folder.isEmpty()) return _noFolder();
  const std::optional<QFileInfoList> files = _listFiles(folder);
  if (!files) return QStringLiteral("Could not list the games folder %1").arg(folder);
  const QString prefix = uuid + ".";
  for (const QFileInfo& info : *files)
    if (info.fileName().startsWith(prefix) && info.fileName().endsWith(QStringLiteral(".png")))
      QFile::remove(info.filePath());
  return std::nullopt;
}

void SavedGameStore::setExemplar(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty,
                                 const QString& uuid) {
  const QString key = _key(mapType, adjType, difficulty);
  const auto entry = _findKey(exemplars_, key);
  if (entry != exemplars_.end() && entry->second == uuid) return;
  if (entry != exemplars_.end())
    entry->second = uuid;
  else
    exemplars_.emplace_back(key, uuid);
  Q_EMIT changed();
  _saveExemplars();
}

void SavedGameStore::_saveExemplars() {
  const QString folder = ensureGamesFolder();
  std::optional<QString> failure;
  if (folder.isEmpty()) {
    failure = _noFolder();
  } else {
    // A stored file that could not be read is kept beside itself first: the
    // entries it holds beyond those read are the user's.
    const QString path = folder + "/" + kExemplarsFile;
    if (!exemplarsDamage_.isEmpty() && keepDamagedFile(path, exemplarsDamage_)) exemplarsDamage_.clear();
    ordered_json json = ordered_json::object();
    for (const auto& [key, uuid] : exemplars_) json[key.toStdString()] = uuid.toStdString();
    failure = exemplarsDamage_.isEmpty()
                  ? writeStoredFile(path, _compactUtf8(json))
                  : QStringLiteral("Could not write %1: the damaged file could not be kept").arg(kExemplarsFile);
  }
  if (!failure) {
    exemplarsSaveFailing_ = false;
    return;
  }
  qWarning().noquote() << "SavedGameStore:" << *failure;
  if (std::exchange(exemplarsSaveFailing_, true)) return;
  Q_EMIT exemplarsSaveFailed(*failure);
}

SavedGameRef SavedGameStore::exemplarFor(SudokuMapType mapType, SudokuAdjType adjType,
                                         SudokuDifficulty difficulty) const {
  const auto entry = _findKey(exemplars_, _key(mapType, adjType, difficulty));
  if (entry != exemplars_.end())
    if (SavedGameRef game = _firstWithUuid(games_, entry->second)) return game;
  for (const SavedGameRef& game : games_)
    if (game->mapType() == mapType && game->adjType() == adjType && game->difficulty() == difficulty) return game;
  return nullptr;
}

SavedGameRef SavedGameStore::typeExemplarFor(SudokuMapType mapType, SudokuAdjType adjType) const {
  for (int level = 0; level < kDifficultyCount; ++level) {
    const auto entry = _findKey(exemplars_, _key(mapType, adjType, static_cast<SudokuDifficulty>(level)));
    if (entry == exemplars_.end()) continue;
    if (SavedGameRef game = _firstWithUuid(games_, entry->second)) return game;
  }
  for (const SavedGameRef& game : games_)
    if (game->mapType() == mapType && game->adjType() == adjType) return game;
  return nullptr;
}

QString gridImageFileName(const QString& uuid, qint64 thumbSig) {
  return QStringLiteral("%1.%2.png").arg(uuid).arg(thumbSig);
}
