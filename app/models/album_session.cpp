#include "app/models/album_session.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QUuid>

#include <exception>
#include <utility>

#include "app/models/game_autosave.h"
#include "app/models/games_folder.h"
#include "app/models/saved_game_store.h"
#include "app/models/sidecar_files.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"

namespace {

// `game` (its uuid, creation time, origin and kind) with the engine's play:
// the image `bytes`, the flags, clock, colours and history, or `history`
// when given (the engine's stands on a history still being built).
SavedGameRef _withPlayOf(const PuzzleEngine& engine, QByteArray bytes, SavedGameFields game,
                         GameHistoryRef history = nullptr) {
  game.userHasWon = engine.userHasWon();
  game.distance = engine.distance();
  game.puzzleBytes = std::move(bytes);
  game.colorMap = engine.colorMap();
  game.elapsedSeconds = engine.elapsedSeconds();
  game.digitAssistant = engine.digitAssistant();
  game.checkAnswer = engine.checkAnswer();
  if (history) return std::make_shared<const SavedGame>(std::move(game), std::move(history));
  game.undoStack = engine.undoStack();
  game.redoStack = engine.redoStack();
  return std::make_shared<const SavedGame>(std::move(game));
}

}  // namespace

QString AlbumSession::folderForPlayer() {
  const QString folder = gamesFolderPath(), home = QDir::homePath();
  return folder.startsWith(home + '/') ? '~' + folder.mid(home.size()) : folder;
}

QString AlbumSession::reasonOf(const QString& failure) {
  if (!failure.startsWith(QStringLiteral("Could not "))) return failure;
  const qsizetype colon = failure.indexOf(QStringLiteral(": "));
  return colon < 0 ? failure : failure.mid(colon + 2);
}

struct AlbumSession::Opened {
  SavedGameRef asked;  // the game as the caller passed it
  SavedGameRef game;   // the game as it was loaded: its latest play
  const PuzzleFFI* handle;  // the engine's handle of the opened puzzle
  bool released = false;    // the engine let that handle go
  // A game that replaces the opened one in the engine (a new game started
  // from the game screen) is saved as a new album game under this uuid,
  // created when it is first saved; later saves keep that time.
  QString replacementUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  std::optional<QDateTime> replacementCreated;
  // The album game the replacement is, when it is one (replacedBy); its
  // level, kind and origin then stand for the engine's.
  SavedGameRef replacementGame;
  QMetaObject::Connection watch;
  std::unique_ptr<GameAutosave> autosave;
  // The file the history is being built from, until the engine adopts it:
  // the plays saved meanwhile stand on it, their moves on top.
  std::optional<GameHistory::InFile> building;
};

AlbumSession::AlbumSession(PuzzleEngine& engine, SavedGameStore& album, ThumbnailCache& thumbnails, QObject* parent)
    : QObject(parent), engine_(engine), album_(album), thumbnails_(thumbnails) {
  connect(&album_, &SavedGameStore::historyShortened, this, &AlbumSession::_historyShortened);
  connect(&album_, &SavedGameStore::playFailed, this, &AlbumSession::_playFailed);
  connect(&album_, &SavedGameStore::playSuperseded, this, &AlbumSession::_playSuperseded);
  // A game played, or left and saved back, keeps a save that failed: its
  // play is written again and told while it is played.
  album_.setHeldInPlay([self = QPointer(this)](const QString& uuid) {
    return self && (self->_inPlay(uuid) || self->saved_.count(uuid) > 0);
  });
}

AlbumSession::~AlbumSession() { _stopWatching(); }

SavedGameRef AlbumSession::openedGame() const { return open_ ? open_->asked : nullptr; }

SavedGameRef AlbumSession::gameInPlay() { return open_ ? _gameInPlay(*open_) : nullptr; }

QString AlbumSession::saveFailureText(const QString& gameName, const QString& failure) {
  return QStringLiteral("Could not save your %1 game in %2: %3. Kivara tries again; your moves stay until then.")
      .arg(gameName, folderForPlayer(), reasonOf(failure));
}

QString AlbumSession::historyDamageText(const SavedGame& game, const GameFiles::BuiltHistory& built) {
  return built.kept ? QStringLiteral("The undo history of your %1 game could not be read; its file is kept as %2")
                          .arg(playerNameOf(game), *built.kept)
                    : QStringLiteral("The undo history of your %1 game could not be read: %2")
                          .arg(playerNameOf(game), built.damage);
}

SavedGameRef AlbumSession::_gameInPlay(Opened& opened) {
  const bool opensHere = !opened.released && engine_.ffi() == opened.handle;
  // While the history is still being built, the moves made stand on top of
  // the file it is built from.
  GameHistoryRef history;
  if (opensHere && opened.building && engine_.historyPending())
    history = std::make_shared<const GameHistory>(GameHistory::Building{*opened.building, engine_.undoStack()});
  const std::optional<QByteArray> bytes = engine_.snapshotBytes();
  if (!bytes) return nullptr;
  const SavedGame& game = *opened.game;
  // The engine's map type, rule and level may already be those of a puzzle
  // about to replace the opened one; the opened game keeps its own.
  if (opensHere)
    return _withPlayOf(engine_, *bytes,
                       {.uuid = game.uuid(),
                        .created = game.created(),
                        .difficulty = game.difficulty(),
                        .mapType = game.mapType(),
                        .adjType = game.adjType(),
                        .origin = game.origin()},
                       std::move(history));
  if (const SavedGameRef& album = opened.replacementGame)
    return _withPlayOf(engine_, *bytes,
                       {.uuid = album->uuid(),
                        .created = album->created(),
                        .difficulty = album->difficulty(),
                        .mapType = album->mapType(),
                        .adjType = album->adjType(),
                        .origin = album->origin()});
  // The game is built only to be saved: the first time is its first save.
  if (!opened.replacementCreated) opened.replacementCreated = QDateTime::currentDateTime();
  return _withPlayOf(engine_, *bytes,
                     {.uuid = opened.replacementUuid,
                      .created = *opened.replacementCreated,
                      .difficulty = engine_.difficulty(),
                      .mapType = engine_.mapType(),
                      .adjType = engine_.adjType()});
}

// The album shows the game as left at once; its file is written in the
// background, and again until it holds the play (the owner keeps it).
void AlbumSession::_saveBack(const SavedGameRef& game, const QString& asked) {
  const QString name = playerNameOf(*game);
  saved_[game->uuid()] = {name, asked};
  thumbnails_.evict(game->uuid());
  // Once the file holds it, the owner gives the memory its history took
  // back to the system. A game removed meanwhile is not played on unseen.
  album_.saveBack(game, [self = QPointer(this), name, asked](const GameFiles::Outcome& outcome) {
    if (self && outcome.deleted) Q_EMIT self->saveFailed(deletedText(name), asked);
  });
}

QString AlbumSession::deletedText(const QString& gameName) {
  return QStringLiteral("Your %1 game was deleted; its last moves are not kept").arg(gameName);
}

bool AlbumSession::_inPlay(const QString& uuid) const {
  return open_ && (uuid == open_->game->uuid() || uuid == open_->replacementUuid ||
                   (open_->replacementGame && uuid == open_->replacementGame->uuid()));
}

void AlbumSession::_playFailed(const QString& uuid, const QString& reason) { _tellPlay(uuid, saveFailureText, reason); }

void AlbumSession::_playSuperseded(const QString& uuid, const QString&) {
  _tellPlay(
      uuid,
      [](const QString& name, const QString&) {
        return QStringLiteral("Your %1 game was changed by another program: the moves made on the copy read before "
                              "are not kept")
            .arg(name);
      },
      {});
}

void AlbumSession::_tellPlay(const QString& uuid, QString (*text)(const QString& name, const QString& reason),
                             const QString& reason) {
  const auto saved = saved_.find(uuid);
  if (_inPlay(uuid)) {
    if (const SavedGameRef game = _gameInPlay(*open_)) _tell(text(playerNameOf(*game), reason));
  } else if (saved != saved_.end()) {
    Q_EMIT saveFailed(text(saved->second.name, reason), saved->second.asked);
  }
}

std::vector<GameFiles::Unsaved> AlbumSession::writeUnsavedPlay() { return album_.flush(); }

std::optional<QString> AlbumSession::open(const SavedGameRef& asked) {
  SavedGameRef game = album_.latestOf(asked);
  if (!game) return QStringLiteral("Could not open the game: it was deleted");
  GameHistory::Stacks stacks;
  std::vector<UndoEntryRef> top;  // the moves on top of a history still to build
  std::optional<GameHistory::InFile> building;
  GameFiles::BuiltHistory damaged;
  const GameHistory::State& state = game->history().state();
  if (const auto* held = std::get_if<GameHistory::Stacks>(&state)) {
    stacks = *held;
  } else if (const auto* in = std::get_if<GameHistory::InFile>(&state)) {
    std::optional<GameFiles::BuiltHistory> built;
    if (in->fileSize < historyOffThreadBytes_) built = album_.files().buildHistoryNow(game->uuid(), *in);
    if (built && built->current) {
      // Another program put another state of the game there: it opens as
      // the file now is, its history built from that file.
      game = built->current;
      building = game->history().file();
    } else if (built) {
      stacks = std::move(built->stacks);
      damaged = std::move(*built);
    } else {
      building = *in;
    }
  } else {
    const auto& on = std::get<GameHistory::Building>(state);
    building = on.base;
    top = on.top;
  }
  try {
    engine_.loadSavedGame(game->puzzleBytes(), game->mapType(), game->adjType(), game->difficulty(),
                          game->colorMap(),
                          PuzzleEngine::LoadOptions{building ? std::move(top) : std::move(stacks.undo),
                                                    std::move(stacks.redo), game->elapsedSeconds(),
                                                    game->digitAssistant(), game->checkAnswer(), game->userHasWon(),
                                                    building.has_value()});
  } catch (const std::exception& error) {
    return QStringLiteral("Could not open the game: ") + QString::fromUtf8(error.what());
  }
  _stopWatching();

  open_ = std::make_unique<Opened>(Opened{.asked = asked, .game = game, .handle = engine_.ffi()});
  open_->building = building;
  shortenedTold_.erase(game->uuid());  // a new play of the game
  const quint64 serial = ++openSerial_;
  // Before anything else replaces the game in the engine (the opened one,
  // or one that replaced it), its play so far goes to its own file.
  open_->watch = connect(&engine_, &PuzzleEngine::aboutToReplacePuzzle, this, &AlbumSession::_saveBeforeReplace);
  // While the game is open, the play goes to the album file in the
  // background a short time after each change.
  open_->autosave = std::make_unique<GameAutosave>(engine_, album_, [this] { return _gameInPlay(*open_); });
  if (!damaged.damage.isEmpty()) _tell(historyDamageText(*game, damaged));
  if (building)
    album_.files().buildHistory(game->uuid(), *building,
                                [self = QPointer(this), serial, opened = asked->uuid(), game](GameFiles::BuiltHistory built) {
                                  if (self) self->_historyBuilt(serial, opened, game, built);
                                });
  return std::nullopt;
}

void AlbumSession::_historyBuilt(quint64 serial, const QString& opened, const SavedGameRef& game,
                                 const GameFiles::BuiltHistory& built) {
  const bool ours = open_ && openSerial_ == serial;
  if (built.current) {
    // Another program put another state of the game there since it was
    // read: while the engine still holds the game opened, it opens again as
    // the file now is.
    if (ours && !open_->released && engine_.ffi() == open_->handle) {
      _stopWatching();
      open_.reset();
      if (const std::optional<QString> failure = open(built.current)) qWarning().noquote() << "AlbumSession:" << *failure;
    }
    return;
  }
  if (ours) {
    open_->building.reset();
    // The engine holds another puzzle now: the history was the opened one's.
    if (!open_->released && engine_.ffi() == open_->handle)
      engine_.adoptHistory(built.stacks.undo, built.stacks.redo);
  }
  if (built.damage.isEmpty()) return;
  if (ours)
    _tell(historyDamageText(*game, built));
  else
    Q_EMIT saveFailed(historyDamageText(*game, built), opened);
}

// The play replaced goes to its file as at Back: the album shows it at once,
// and a history still being built is not waited for.
void AlbumSession::_saveBeforeReplace() {
  if (!open_) return;
  const SavedGameRef kept = _gameInPlay(*open_);
  if (!open_->released && engine_.ffi() == open_->handle) {
    open_->released = true;
  } else {
    // A game that had replaced the opened one is replaced in turn: it keeps
    // its uuid, and the next one is an album game of its own.
    open_->replacementUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    open_->replacementCreated.reset();
    open_->replacementGame = nullptr;
  }
  if (kept) _saveBack(kept, open_->asked->uuid());
}

SavedGameRef AlbumSession::leave(const std::optional<QByteArray>& picture) {
  if (!open_) return nullptr;
  _stopWatching();  // no background write starts after the save-back
  SavedGameRef saved = _gameInPlay(*open_);
  if (saved) {
    // The picture goes first: the save notifies, and every view of the game
    // then asks for the picture of its new signature at once, which the
    // thumbnails take from its bytes until the writer has put it on disk.
    if (picture && !album_.isRemoved(saved->uuid())) {
      sidecarFiles().saveGridImage(saved->uuid(), saved->thumbSig(), *picture, this,
                                   [this, asked = open_->asked->uuid()](const std::optional<QString>& failure) {
                                     if (failure)
                                       Q_EMIT saveFailed(
                                           QStringLiteral("Could not save the board picture: ") + reasonOf(*failure),
                                           asked);
                                   });
    }
    _saveBack(saved, open_->asked->uuid());
  }
  // The game left keeps its entries until its file holds them; the engine
  // needs them no more.
  engine_.releaseHistory();
  open_.reset();
  return saved;
}

void AlbumSession::replacedBy(const SavedGameRef& game) {
  if (!open_ || (!open_->released && engine_.ffi() == open_->handle)) return;
  open_->replacementGame = game;
}

void AlbumSession::abandon() {
  _stopWatching();
  open_.reset();
}

void AlbumSession::_tell(const QString& message) { Q_EMIT saveFailed(message, open_->asked->uuid()); }

// Once a play: every write after the first leaves out as many steps or more.
void AlbumSession::_historyShortened(const QString& uuid) {
  if (!shortenedTold_.insert(uuid).second) return;
  const bool inPlay = _inPlay(uuid);
  Q_EMIT saveFailed(QStringLiteral("The oldest undo steps of this game are not saved: with them its file would be "
                                   "too large to read"),
                    inPlay ? open_->asked->uuid() : uuid);
}

void AlbumSession::_stopWatching() {
  if (!open_) return;
  disconnect(open_->watch);
  open_->autosave.reset();
}
