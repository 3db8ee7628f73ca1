#include "app/models/game_history.h"

#include <QDebug>
#include <QFileInfo>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/models/stored_files.h"

namespace {

// Throws unless `text` still holds the game as it was read: the same size
// and the same bytes outside the stacks.
void _requireUnchanged(const GameHistory::Location& at, const QByteArray& text) {
  if (text.size() != at.fileSize ||
      fingerprintOutsideStacks(std::string_view(text.constData(), text.size()), at.spans) != at.fingerprint)
    throw std::runtime_error("the file changed since the album was read");
}

// The game file's bytes while it still holds the game as it was read.
QByteArray _readUnchanged(const GameHistory::Location& at) {
  const StoredFileRead file = readStoredFile(at.path, kMaxStoredGameBytes);
  if (file.status == StoredFileRead::Status::missing) throw std::runtime_error("the file no longer exists");
  if (file.status != StoredFileRead::Status::read) throw std::runtime_error(file.reason.toStdString());
  _requireUnchanged(at, file.bytes);
  return file.bytes;
}

}  // namespace

std::optional<GameHistory::Location> GameHistory::_location() const {
  QMutexLocker lock(&mutex_);
  if (const auto* location = std::get_if<Location>(&state_)) return *location;
  return std::nullopt;
}

bool GameHistory::building() const {
  QMutexLocker lock(&mutex_);
  return std::holds_alternative<Pending>(state_);
}

GameHistory::Stacks GameHistory::_built(Pending pending) const {
  Stacks stacks = pending.base();
  if (!pending.top.undo.empty()) {
    stacks.undo.insert(stacks.undo.end(), pending.top.undo.begin(), pending.top.undo.end());
    stacks.redo = std::move(pending.top.redo);
  }
  QMutexLocker lock(&mutex_);
  if (std::holds_alternative<Pending>(state_)) state_ = stacks;
  return stacks;
}

GameHistory::Stacks GameHistory::open(QString* failure) const { return openFrom(QByteArray(), failure); }

GameHistory::Stacks GameHistory::openFrom(const QByteArray& read, QString* failure) const {
  std::optional<Location> location;
  std::optional<Pending> pending;
  {
    // One look at the state: a write may store the history in its file at
    // any moment.
    QMutexLocker lock(&mutex_);
    if (const auto* stacks = std::get_if<Stacks>(&state_)) return *stacks;
    if (const auto* at = std::get_if<Location>(&state_))
      location = *at;
    else
      pending = std::get<Pending>(state_);
  }
  // Waited for outside the lock: the other questions go on meanwhile.
  if (pending) return _built(std::move(*pending));
  try {
    QByteArray text = read;
    if (text.isNull())
      text = _readUnchanged(*location);
    else
      _requireUnchanged(*location, text);
    const std::string_view view(text.constData(), text.size());
    Stacks stacks;
    if (location->spans.undo) stacks.undo = buildStackFromText(location->spans.undo->of(view));
    if (location->spans.redo) stacks.redo = buildStackFromText(location->spans.redo->of(view));
    return stacks;
  } catch (const std::exception& error) {
    qWarning().noquote() << "SavedGame:" << QFileInfo(location->path).fileName()
                         << "opened without its undo history -" << error.what();
    if (failure) *failure = QString::fromUtf8(error.what());
    return {};
  }
}

bool GameHistory::fileUnchanged() const {
  const std::optional<Location> location = _location();
  if (!location) return false;
  std::vector<FileRange> ranges;
  for (const TextSpan& part : partsOutsideStacks(location->fileSize, location->spans))
    ranges.emplace_back(part.begin, part.end);
  const StoredFileParts file = readStoredFileParts(location->path, location->fileSize, ranges);
  if (file.status != StoredFileRead::Status::read) return false;
  std::vector<std::string_view> parts;
  for (const QByteArray& part : file.parts) parts.emplace_back(part.constData(), part.size());
  return fingerprintOutsideStacks(parts) == location->fingerprint;
}

qsizetype GameHistory::fileSize() const {
  const std::optional<Location> location = _location();
  return location ? location->fileSize : 0;
}

std::optional<GameHistory::StoredText> GameHistory::storedText() const {
  const std::optional<Location> location = _location();
  if (!location) return std::nullopt;
  try {
    const QByteArray text = _readUnchanged(*location);
    const std::string_view view(text.constData(), text.size());
    StoredText stored{"[]", "[]"};
    if (location->spans.undo) stored.undo = location->spans.undo->of(view);
    if (location->spans.redo) stored.redo = location->spans.redo->of(view);
    return stored;
  } catch (const std::exception& error) {
    throw std::runtime_error("the undo history of " + QFileInfo(location->path).fileName().toStdString() +
                             " could not be copied: " + error.what());
  }
}

void GameHistory::storedAt(Location location) const {
  QMutexLocker lock(&mutex_);
  state_ = std::move(location);
}
