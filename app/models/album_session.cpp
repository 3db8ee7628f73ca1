#include "app/models/album_session.h"

#include <QDateTime>
#include <QUuid>

#include <exception>

#include "app/models/game_autosave.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"

namespace {

// `game` (its uuid, creation time, origin and kind) with the engine's play:
// the image `bytes`, the flags, clock, colours and history.
SavedGameRef _withPlayOf(const PuzzleEngine& engine, QByteArray bytes, SavedGameFields game) {
  game.userHasWon = engine.userHasWon();
  game.distance = engine.distance();
  game.puzzleBytes = std::move(bytes);
  game.colorMap = engine.colorMap();
  game.elapsedSeconds = engine.elapsedSeconds();
  game.digitAssistant = engine.digitAssistant();
  game.checkAnswer = engine.checkAnswer();
  game.undoStack = engine.undoStack();
  game.redoStack = engine.redoStack();
  return std::make_shared<const SavedGame>(std::move(game));
}

}  // namespace

struct AlbumSession::Opened {
  SavedGameRef game;
  const PuzzleFFI* handle;  // the engine's handle of the opened puzzle
  bool released = false;    // the engine let that handle go
  // A game that replaces the opened one in the engine (a new game started
  // from the game screen) is saved as a new album game under this uuid,
  // created when it is first saved; later saves keep that time.
  QString replacementUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  mutable std::optional<QDateTime> replacementCreated;
  QMetaObject::Connection watch;
  std::unique_ptr<GameAutosave> autosave;
};

AlbumSession::AlbumSession(PuzzleEngine& engine, SavedGameStore& album, ThumbnailCache& thumbnails, QObject* parent)
    : QObject(parent), engine_(engine), album_(album), thumbnails_(thumbnails) {}

AlbumSession::~AlbumSession() { _stopWatching(); }

SavedGameRef AlbumSession::openedGame() const { return open_ ? open_->game : nullptr; }

SavedGameRef AlbumSession::gameInPlay() const { return open_ ? _gameInPlay(*open_) : nullptr; }

SavedGameRef AlbumSession::_gameInPlay(const Opened& opened) const {
  const std::optional<QByteArray> bytes = engine_.snapshotBytes();
  if (!bytes) return nullptr;
  const SavedGame& game = *opened.game;
  // The engine's map type, rule and level may already be those of a puzzle
  // about to replace the opened one; the opened game keeps its own.
  if (!opened.released && engine_.ffi() == opened.handle)
    return _withPlayOf(engine_, *bytes,
                       {.uuid = game.uuid(),
                        .created = game.created(),
                        .difficulty = game.difficulty(),
                        .mapType = game.mapType(),
                        .adjType = game.adjType(),
                        .origin = game.origin()});
  // The game is built only to be saved: the first time is its first save.
  if (!opened.replacementCreated) opened.replacementCreated = QDateTime::currentDateTime();
  return _withPlayOf(engine_, *bytes,
                     {.uuid = opened.replacementUuid,
                      .created = *opened.replacementCreated,
                      .difficulty = engine_.difficulty(),
                      .mapType = engine_.mapType(),
                      .adjType = engine_.adjType()});
}

std::optional<QString> AlbumSession::open(const SavedGameRef& game) {
  // What had replaced a game still open is saved once the new game is in.
  const SavedGameRef replacement =
      open_ && (open_->released || engine_.ffi() != open_->handle) ? _gameInPlay(*open_) : nullptr;
  GameHistory::Stacks history = game->openHistory();
  try {
    engine_.loadSavedGame(game->puzzleBytes(), game->mapType(), game->adjType(), game->difficulty(),
                          game->colorMap(),
                          PuzzleEngine::LoadOptions{std::move(history.undo), std::move(history.redo),
                                                    game->elapsedSeconds(), game->digitAssistant(),
                                                    game->checkAnswer(), game->userHasWon()});
  } catch (const std::exception& error) {
    return QStringLiteral("Could not open the game: ") + QString::fromUtf8(error.what());
  }
  _stopWatching();
  if (replacement) _save(replacement);

  open_ = std::make_unique<Opened>(Opened{.game = game, .handle = engine_.ffi()});
  // Before anything else replaces the opened game in the engine, its play so
  // far goes to its own file.
  open_->watch = connect(&engine_, &PuzzleEngine::aboutToReplacePuzzle, this, &AlbumSession::_saveBeforeReplace);
  // While the game is open, the play goes to the album file in the
  // background a short time after each change.
  open_->autosave = std::make_unique<GameAutosave>(engine_, album_, [this] { return gameInPlay(); });
  return std::nullopt;
}

void AlbumSession::_saveBeforeReplace() {
  if (!open_ || open_->released || engine_.ffi() != open_->handle) return;
  const SavedGameRef kept = _gameInPlay(*open_);
  open_->released = true;
  disconnect(open_->watch);
  if (kept) _save(kept);
}

SavedGameRef AlbumSession::leave(const std::optional<QByteArray>& picture) {
  if (!open_) return nullptr;
  _stopWatching();  // no background write starts after the save-back
  SavedGameRef saved = _gameInPlay(*open_);
  if (saved) {
    // The picture goes first: the save notifies, and every view of the game
    // then asks for the picture of its new signature at once.
    if (picture) {
      if (std::optional<QString> failure = album_.saveGridImage(saved->uuid(), saved->thumbSig(), *picture))
        Q_EMIT saveFailed(QStringLiteral("Could not save the board picture: ") + *failure);
    }
    if (!_save(saved)) saved = nullptr;
  }
  open_.reset();
  return saved;
}

void AlbumSession::abandon() {
  _stopWatching();
  open_.reset();
}

bool AlbumSession::_save(const SavedGameRef& game) {
  if (std::optional<QString> failure = album_.save(game)) {
    Q_EMIT saveFailed(QStringLiteral("Could not save the game: ") + *failure);
    return false;
  }
  thumbnails_.evict(game->uuid());
  return true;
}

void AlbumSession::_stopWatching() {
  if (!open_) return;
  disconnect(open_->watch);
  open_->autosave.reset();
}
