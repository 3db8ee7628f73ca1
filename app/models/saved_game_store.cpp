#include "app/models/saved_game_store.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <cstdint>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/models/games_folder.h"
#include "app/models/sidecar_files.h"
#include "app/models/stored_files.h"

using nlohmann::ordered_json;

namespace {

QByteArray _compactUtf8(const ordered_json& json) {
  return QByteArray::fromStdString(json.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

QString _noFolder() { return QStringLiteral("Could not create the games folder %1").arg(gamesFolderPath()); }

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

// The exemplars as stored: none when the file is missing, unreadable or not
// a JSON object; otherwise its entries up to the first that is not a text.
// `damage` says why a file that is there could not be read whole.
std::optional<SavedGameStore::ExemplarMap> _readExemplars(const StoredFileRead& file, QString& damage) {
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

// The index of the game's board kind among the kind counts.
int _kindOf(const SavedGame& game) { return 2 * code(game.mapType()) + code(game.adjType()); }

}  // namespace

SavedGameStore::SavedGameStore(QObject* parent) : QObject(parent) {
  // Told from the owner's writer thread; the calls come queued.
  connect(&files_, &GameFiles::playFailed, this, &SavedGameStore::playFailed, Qt::QueuedConnection);
  connect(&files_, &GameFiles::playRecovered, this, &SavedGameStore::playRecovered, Qt::QueuedConnection);
  connect(&files_, &GameFiles::historyShortened, this, &SavedGameStore::historyShortened, Qt::QueuedConnection);
  connect(&files_, &GameFiles::playSuperseded, this, &SavedGameStore::playSuperseded, Qt::QueuedConnection);
  // A file another program changed, read again: the album shows it as it is.
  files_.setFileReadListener([self = QPointer(this)](const SavedGameRef& current) {
    if (!self) return;
    for (SavedGameRef& game : self->games_)
      if (game->uuid() == current->uuid()) game = current;
    Q_EMIT self->changed();
  });
  // Once a game left is in its file, the album keeps its history there.
  files_.setWroteWholeListener([self = QPointer(this)](const SavedGameRef& put, const SavedGameRef& inFile) {
    if (!self) return;
    // The album's copy was the play written, or an older state of the
    // file, whose bytes are gone.
    const auto* written = std::get_if<GameHistory::InFile>(&inFile->history().state());
    bool replaced = false;
    for (SavedGameRef& game : self->games_) {
      const auto* in = std::get_if<GameHistory::InFile>(&game->history().state());
      if (game != inFile &&
          (game == put || (written && game->uuid() == inFile->uuid() && in && in->revision < written->revision))) {
        game = inFile;
        replaced = true;
      }
    }
    // The views take the copy in the file and let the played one go, with
    // its entries, before the writer gives the freed memory back.
    if (replaced) Q_EMIT self->changed();
  });
}

SavedGameStore::~SavedGameStore() = default;

QFuture<void> SavedGameStore::load() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  const QPointer<SavedGameStore> self(this);
  files_.load(
      [self](KindCounts counts) {
        if (!self) return;
        self->earlyKindCounts_ = counts;
        Q_EMIT self->changed();
      },
      beforeParse_,
      [self, promise](GameFiles::Album album) {
        if (self) {
          const bool hadEarlyCounts = std::exchange(self->earlyKindCounts_, std::nullopt).has_value();
          if (album.failure) {
            if (hadEarlyCounts) Q_EMIT self->changed();
          } else {
            self->games_ = std::move(album.games);
            if (std::optional<ExemplarMap> exemplars = _readExemplars(album.exemplars, self->exemplarsDamage_))
              self->exemplars_ = std::move(*exemplars);
            if (!self->exemplarsDamage_.isEmpty())
              qWarning().noquote() << "SavedGameStore: exemplars.json could not be read:" << self->exemplarsDamage_;
            Q_EMIT self->changed();
            if (const QStringList untold = _untold(album.tooLarge, self->toldTooLarge_); !untold.isEmpty())
              Q_EMIT self->gameFilesTooLarge(untold);
            if (const QStringList untold = _untold(album.unreadable, self->toldUnreadable_); !untold.isEmpty())
              Q_EMIT self->gameFilesUnreadable(untold);
            if (!album.journalsKeptAside.isEmpty()) Q_EMIT self->playJournalsKeptAside(album.journalsKeptAside);
          }
        }
        if (album.failure)
          promise->setException(std::make_exception_ptr(std::runtime_error(album.failure->toStdString())));
        promise->finish();
      });
  return promise->future();
}

QStringList SavedGameStore::_untold(const QStringList& skipped, std::set<QString>& told) {
  QStringList untold;
  for (const QString& name : skipped)
    if (told.insert(name).second) untold.append(name);
  return untold;
}

int SavedGameStore::kindCount(SudokuMapType mapType, SudokuAdjType adjType) const {
  const int kind = 2 * code(mapType) + code(adjType);
  if (earlyKindCounts_) return (*earlyKindCounts_)[kind] + adding_[kind];
  return adding_[kind] + static_cast<int>(std::count_if(games_.begin(), games_.end(), [&](const SavedGameRef& game) {
    return game->mapType() == mapType && game->adjType() == adjType;
  }));
}

std::optional<QString> SavedGameStore::save(SavedGameRef game, Saved done) {
  if (!isCanonicalUuid(game->uuid())) return QStringLiteral("Not a game name: %1").arg(game->uuid());
  if (isRemoved(game->uuid())) return QStringLiteral("Could not save the game: it was deleted");
  // Only the folder is made here (a look at it, most of the time): the
  // file is written on the writer thread.
  if (ensureGamesFolder().isEmpty()) return _noFolder();
  // A game the album does not hold yet has no file to keep: a failed save
  // of it may take it out again. A rewrite keeps the file it had.
  const bool added = !_firstWithUuid(games_, game->uuid());
  // Written whole on the writer thread, as a play that ends.
  files_.put(game, GameFiles::PlayKind::finished,
             [self = QPointer(this), game, added, done = std::move(done)](const GameFiles::Outcome& outcome) {
               if (!self) return;
               std::optional<QString> failure = outcome.failure;
               const bool held = self->heldInPlay_ && self->heldInPlay_(game->uuid());
               if (outcome.deleted)
                 failure = QStringLiteral("Could not save the game: it was deleted");
               else if (failure && added && !outcome.superseded && !held)
                 self->_withdraw(game);  // nobody plays it: the new game is not added after all
               if (done) done(failure);
             });
  _putInAlbum(std::move(game));
  Q_EMIT changed();
  return std::nullopt;
}

void SavedGameStore::_withdraw(const SavedGameRef& game) {
  const QString uuid = game->uuid();
  if (std::erase_if(games_, [&](const SavedGameRef& g) { return g->uuid() == uuid; }) > 0) Q_EMIT changed();
  removing_.insert(uuid);
  files_.remove(uuid, [self = QPointer(this), uuid, game](const std::optional<QString>& failure,
                                                          const SavedGameRef& newest) {
    if (!self) return;
    self->removing_.erase(uuid);
    if (!failure) return;
    self->_putInAlbum(newest ? newest : game);
    Q_EMIT self->changed();
  });
}

void SavedGameStore::putPlay(SavedGameRef play, GameFiles::Done done) {
  if (!isCanonicalUuid(play->uuid())) return;
  files_.put(std::move(play), GameFiles::PlayKind::ongoing, std::move(done));
}

void SavedGameStore::saveBack(SavedGameRef play, GameFiles::Done done) {
  if (!isCanonicalUuid(play->uuid())) {
    if (done) done({.failure = QStringLiteral("Not a game name: %1").arg(play->uuid())});
    return;
  }
  // A game removed is out: its play goes to the owner, which tells whoever
  // waits that it was deleted (or writes it after a removal that failed).
  const bool removed = isRemoved(play->uuid());
  files_.put(play, GameFiles::PlayKind::finished, std::move(done));
  if (removed) return;
  _putInAlbum(std::move(play));
  Q_EMIT changed();
}

bool SavedGameStore::isRemoved(const QString& uuid) const {
  return removing_.count(uuid) > 0 || files_.latestPlay(uuid).deleted;
}

void SavedGameStore::addAllWhenWritten(std::vector<SavedGameRef> games, BatchDone done, QFuture<void> after) {
  for (const SavedGameRef& game : games)
    if (isCanonicalUuid(game->uuid())) ++adding_[_kindOf(*game)];
  Q_EMIT changed();
  const QPointer<SavedGameStore> self(this);
  // What `after` stands for may fail (it says so itself): the games are
  // written all the same.
  after.then(this, [self, games = std::move(games), done = std::move(done)](QFuture<void>) mutable {
    self->files_.addNew(games, [self, games, done](const std::vector<std::optional<QString>>& outcome) {
      if (!self) return;
      for (std::size_t i = 0; i < games.size(); ++i) {
        if (!isCanonicalUuid(games[i]->uuid())) continue;
        --self->adding_[_kindOf(*games[i])];
        if (!outcome[i]) self->_putInAlbum(games[i]);
      }
      Q_EMIT self->changed();
      done(outcome);
    });
  });
}

void SavedGameStore::_putInAlbum(SavedGameRef game) {
  const auto same =
      std::find_if(games_.begin(), games_.end(), [&](const SavedGameRef& g) { return g->uuid() == game->uuid(); });
  if (same != games_.end())
    *same = std::move(game);
  else
    games_.push_back(std::move(game));
}

SavedGameRef SavedGameStore::latestOf(const SavedGameRef& known) const {
  if (removing_.count(known->uuid())) return nullptr;
  const GameFiles::Latest latest = files_.latestPlay(known->uuid());
  if (latest.deleted) return nullptr;
  return latest.play ? latest.play : known;
}

void SavedGameStore::deleteGame(const QString& uuid, std::function<void(std::optional<QString>)> done) {
  if (!isCanonicalUuid(uuid)) {
    if (done) done(QStringLiteral("Not a game name: %1").arg(uuid));
    return;
  }
  const SavedGameRef game = _firstWithUuid(games_, uuid);
  const ExemplarMap exemplars = exemplars_;
  std::erase_if(games_, [&](const SavedGameRef& g) { return g->uuid() == uuid; });
  std::erase_if(exemplars_, [&](const auto& entry) { return entry.second == uuid; });
  Q_EMIT changed();
  removing_.insert(uuid);
  const QPointer<SavedGameStore> self(this);
  files_.remove(uuid, [self, uuid, game, exemplars, done = std::move(done)](const std::optional<QString>& failure,
                                                                            const SavedGameRef& newest) {
    if (!self) return;
    self->removing_.erase(uuid);
    if (failure) {
      // The files are still there, and so is the game, with its newest play.
      const SavedGameRef kept = newest ? newest : game;
      if (kept) self->_putInAlbum(kept);
      for (const auto& entry : exemplars)
        if (entry.second == uuid && _findKey(self->exemplars_, entry.first) == self->exemplars_.end())
          self->exemplars_.push_back(entry);
      Q_EMIT self->changed();
    } else {
      if (std::erase_if(self->games_, [&](const SavedGameRef& g) { return g->uuid() == uuid; }) > 0)
        Q_EMIT self->changed();
      // On the pictures' own thread, after any picture of the game still
      // waiting to be written.
      sidecarFiles().deleteGridImages(uuid);
      self->_saveExemplars();
    }
    if (done) done(failure);
  });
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
  ordered_json json = ordered_json::object();
  for (const auto& [key, uuid] : exemplars_) json[key.toStdString()] = uuid.toStdString();
  // Written on the files' own thread: a stored file that could not be read
  // is kept beside itself first, for the entries it holds beyond those read
  // are the user's.
  const QPointer<SavedGameStore> self(this);
  sidecarFiles().saveExemplars(_compactUtf8(json), exemplarsDamage_, this,
                               [self](const std::optional<QString>& failure) {
                                 if (!failure) {
                                   self->exemplarsDamage_.clear();
                                   self->exemplarsSaveFailing_ = false;
                                   return;
                                 }
                                 qWarning().noquote() << "SavedGameStore:" << *failure;
                                 if (std::exchange(self->exemplarsSaveFailing_, true)) return;
                                 Q_EMIT self->exemplarsSaveFailed(*failure);
                               });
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
