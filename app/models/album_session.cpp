#include "app/models/album_session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

#include "app/background_pool.h"
#include "app/freed_memory.h"
#include "app/models/game_autosave.h"
#include "app/models/games_folder.h"
#include "app/models/saved_game_store.h"
#include "app/models/stored_files.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"

namespace {

// `game` (its uuid, creation time, origin and kind) with the engine's play:
// the image `bytes`, the flags, clock, colours and history, or `history`
// when given (the engine's stands there unchanged).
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
  // Where the opened game's history is built from, and copied from while
  // it is built; let go once the engine has the history.
  GameHistory::SourceRef source;
  // The history being built off the UI thread, until the engine adopts it.
  QFuture<AlbumSession::BuiltHistory> history;
};

AlbumSession::BuiltHistory AlbumSession::buildHistory(const SavedGame& game, const GameHistory::SourceRef& source) {
  BuiltHistory built;
  if (!source) {
    built.stacks = game.history().open(&built.damage);
    return built;
  }
  bool changed = false;
  built.stacks = GameHistory::build(*source, &built.damage, &changed);
  // What could not be read stays only in the file as it was held, which
  // the next write replaces: a copy of those bytes is kept now.
  if (!built.damage.isEmpty() && !changed) {
    std::optional<QByteArray> held;
    if (source->file) {
      if (StoredFileRead read = source->file->readAll(); read.status == StoredFileRead::Status::read)
        held = std::move(read.bytes);
    } else {
      held = source->read;
    }
    built.kept = keepDamagedCopy(source->at.path, built.damage, held);
  }
  return built;
}

AlbumSession::AlbumSession(PuzzleEngine& engine, SavedGameStore& album, ThumbnailCache& thumbnails, QObject* parent)
    : QObject(parent), engine_(engine), album_(album), thumbnails_(thumbnails) {
  retry_.setSingleShot(true);
  retry_.setInterval(GameAutosave::kRetryMs);
  connect(&retry_, &QTimer::timeout, this, &AlbumSession::_retryFailedSaves);
  // Told from the writer thread; the calls come queued.
  connect(&album_, &SavedGameStore::historyShortened, this, &AlbumSession::_historyShortened);
}

AlbumSession::~AlbumSession() { _stopWatching(); }

SavedGameRef AlbumSession::openedGame() const { return open_ ? open_->asked : nullptr; }

SavedGameRef AlbumSession::gameInPlay() { return open_ ? _gameInPlay(*open_, PendingHistory::wait) : nullptr; }

SavedGameRef AlbumSession::_gameInPlay(Opened& opened, PendingHistory pending) {
  const bool opensHere = !opened.released && engine_.ffi() == opened.handle;
  // The play saved holds the whole history. While it is still being built,
  // a play without a move since the opening has the opened game's history;
  // after a move the history is waited for, or the play is saved with the
  // moves on top of the history to come, whose text is copied from the
  // file it is built from. A puzzle that replaced the opened one has a
  // history of its own.
  GameHistoryRef history;
  if (opened.history.isValid() && opensHere) {
    if (engine_.undoStack().empty()) {
      history = opened.game->historyRef();
    } else if (pending == PendingHistory::wait) {
      _adoptHistory();
    } else {
      history = std::make_shared<const GameHistory>([built = opened.history] { return built.result().stacks; },
                                                    GameHistory::Stacks{engine_.undoStack(), engine_.redoStack()},
                                                    opened.source);
    }
  }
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
// background, and until it holds the play, the play is kept here. A play
// whose write fails stays here and is written again every kRetryMs; the
// player is told once, at the save-back.
void AlbumSession::_saveBack(const SavedGameRef& game, const QString& asked) {
  unsaved_[game->uuid()] = Unsaved{game};
  thumbnails_.evict(game->uuid());
  const QPointer<AlbumSession> self(this);
  album_.saveBack(game, [self, game, asked](const std::optional<QString>& failure) {
    if (!self) return;
    if (failure) Q_EMIT self->saveFailed(QStringLiteral("Could not save the game: ") + *failure, asked);
    self->_written(game, failure);
    // The write is over: once written, nothing holds the play's history any
    // more (the engine let it go at Back, or when another puzzle replaced
    // it), and the memory it took goes back to the system.
    returnFreedMemory();
  });
}

void AlbumSession::_written(const SavedGameRef& game, const std::optional<QString>& failure) {
  const auto kept = unsaved_.find(game->uuid());
  if (kept == unsaved_.end() || kept->second.game != game) return;  // a newer play took its place
  if (!failure) {
    unsaved_.erase(kept);
    return;
  }
  kept->second.failed = true;
  if (!retry_.isActive()) retry_.start();
}

void AlbumSession::_retryFailedSaves() {
  const QPointer<AlbumSession> self(this);
  const bool opensHere = open_ && !open_->released && engine_.ffi() == open_->handle;
  for (const auto& [uuid, unsaved] : unsaved_) {
    if (!unsaved.failed || (opensHere && open_->game->uuid() == uuid)) continue;
    album_.writeAgain(unsaved.game, [self, game = unsaved.game](const std::optional<QString>& failure) {
      if (self) self->_written(game, failure);
    });
  }
}

QStringList AlbumSession::writeUnsavedPlay() {
  // The writes still running tell their end first.
  album_.waitForBackgroundWrites();
  QCoreApplication::sendPostedEvents(&album_, QEvent::MetaCall);
  retry_.stop();
  QStringList failures;
  for (const auto& [uuid, unsaved] : std::map(unsaved_)) {
    if (const std::optional<QString> failure = album_.save(unsaved.game))
      failures.append(*failure);
    else
      unsaved_.erase(uuid);
  }
  return failures;
}

SavedGameRef AlbumSession::_latestPlay(const SavedGameRef& game, GameHistory::SourceRef& source) {
  source = nullptr;
  if (const auto kept = unsaved_.find(game->uuid()); kept != unsaved_.end()) {
    const SavedGameRef& play = kept->second.game;
    // A play kept whose history its file holds: that file, held open, unless
    // something newer was put there since.
    if (!play->history().inFile()) return play;
    if ((source = play->history().holdIfUnchanged())) return play;
  }
  if (SavedGameRef stored = album_.latestOf(game, &source)) return stored;
  source = nullptr;
  return game;
}

std::optional<QString> AlbumSession::open(const SavedGameRef& asked) {
  // The album's copy may be older than the file (the autosave wrote it, or
  // it was put in place since the album was read): the game opens as its
  // file holds it now, or as this session last failed to write it.
  // The board, clock and flags load at once; a long history (its file is
  // large) is built on a worker, from the file read there unless it was
  // read whole here, and adopted by the engine when it is ready.
  GameHistory::SourceRef source;
  const SavedGameRef game = _latestPlay(asked, source);
  const bool offThread = game->history().building() || (source && source->at.fileSize >= historyOffThreadBytes_);
  BuiltHistory built;
  if (!offThread) built = historyBuilder_(*game, source);
  try {
    engine_.loadSavedGame(game->puzzleBytes(), game->mapType(), game->adjType(), game->difficulty(),
                          game->colorMap(),
                          PuzzleEngine::LoadOptions{std::move(built.stacks.undo), std::move(built.stacks.redo),
                                                    game->elapsedSeconds(), game->digitAssistant(),
                                                    game->checkAnswer(), game->userHasWon(), offThread});
  } catch (const std::exception& error) {
    return QStringLiteral("Could not open the game: ") + QString::fromUtf8(error.what());
  }
  _stopWatching();

  open_ = std::make_unique<Opened>(Opened{.asked = asked, .game = game, .handle = engine_.ffi()});
  shortenedTold_.erase(game->uuid());  // a new play of the game
  const quint64 serial = ++openSerial_;
  // Before anything else replaces the game in the engine (the opened one,
  // or one that replaced it), its play so far goes to its own file.
  open_->watch = connect(&engine_, &PuzzleEngine::aboutToReplacePuzzle, this, &AlbumSession::_saveBeforeReplace);
  // While the game is open, the play goes to the album file in the
  // background a short time after each change.
  open_->autosave =
      std::make_unique<GameAutosave>(engine_, album_, [this] { return _gameInPlay(*open_, PendingHistory::onTop); });
  connect(open_->autosave.get(), &GameAutosave::failed, this,
          [this](const QString& reason) { _tell(QStringLiteral("Could not save the game: ") + reason); });
  if (!offThread) {
    if (!built.damage.isEmpty()) _tell(_damageText(built));
    return std::nullopt;
  }
  open_->source = source;
  const HistoryBuilder build = historyBuilder_;
  // Continued on the application object, which outlives the worker; the
  // session may not. A game left meanwhile is told of a history that could
  // not be read.
  open_->history = QtConcurrent::run(&backgroundPool(), [build, game, source] { return build(*game, source); });
  open_->history.then(qApp, [self = QPointer(this), serial, opened = asked->uuid()](const BuiltHistory& built) {
    if (!self) return;
    if (self->open_ && self->openSerial_ == serial)
      self->_adoptHistory();
    else if (!built.damage.isEmpty())
      Q_EMIT self->saveFailed(_damageText(built), opened);
  });
  return std::nullopt;
}

void AlbumSession::_adoptHistory() {
  QFuture<BuiltHistory> pending = std::exchange(open_->history, {});
  if (!pending.isValid()) return;
  // The plays saved from now on hold the whole history.
  const GameHistory::SourceRef source = std::exchange(open_->source, nullptr);
  BuiltHistory built = pending.result();  // waits only when called before the worker ended
  // The engine holds another puzzle now: the history was the opened one's.
  if (!open_->released && engine_.ffi() == open_->handle) {
    _rememberBuilt(*open_->game, source, built);
    engine_.adoptHistory(std::move(built.stacks.undo), std::move(built.stacks.redo));
  }
  if (!built.damage.isEmpty()) _tell(_damageText(built));
}

void AlbumSession::_rememberBuilt(const SavedGame& game, const GameHistory::SourceRef& source,
                                  const BuiltHistory& built) {
  if (source && built.damage.isEmpty()) album_.rememberBuiltHistory(game.uuid(), source->at, built.stacks);
}

QString AlbumSession::_damageText(const BuiltHistory& built) {
  return built.kept
             ? QStringLiteral("The game's undo history could not be read; its file is kept as %1").arg(*built.kept)
             : QStringLiteral("The game's undo history could not be read: %1").arg(built.damage);
}

// The play replaced goes to its file as at Back, on the writer thread: the
// album shows it at once, and a history still being built is not waited for.
void AlbumSession::_saveBeforeReplace() {
  if (!open_) return;
  const SavedGameRef kept = _gameInPlay(*open_, PendingHistory::onTop);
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
  // The history still being built is not waited for: the file is written
  // once it is there, and the album shows the play at once.
  SavedGameRef saved = _gameInPlay(*open_, PendingHistory::onTop);
  if (saved) {
    // The picture goes first: the save notifies, and every view of the game
    // then asks for the picture of its new signature at once.
    if (picture) {
      if (std::optional<QString> failure = album_.saveGridImage(saved->uuid(), saved->thumbSig(), *picture))
        _tell(QStringLiteral("Could not save the board picture: ") + *failure);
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
  const bool inPlay = open_ && (uuid == open_->game->uuid() || uuid == open_->replacementUuid);
  Q_EMIT saveFailed(QStringLiteral("The oldest undo steps of this game are not saved: with them its file would be "
                                   "too large to read"),
                    inPlay ? open_->asked->uuid() : uuid);
}

void AlbumSession::_stopWatching() {
  if (!open_) return;
  disconnect(open_->watch);
  open_->autosave.reset();
}
