#include "app/models/game_history.h"

#include <QDebug>
#include <QFileInfo>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/models/stored_files.h"

namespace {

// What tells that a file no longer holds the game it held when its stacks
// were found: a newer play stands there, not a damaged one.
class _FileChanged : public std::runtime_error {
 public:
  _FileChanged() : std::runtime_error("the file changed since the album was read") {}
};

// Throws unless `text` still holds the game as it was read: the same size
// and the same bytes outside the stacks.
void _requireUnchanged(const GameHistory::Location& at, const QByteArray& text) {
  if (text.size() != at.fileSize ||
      fingerprintOutsideStacks(std::string_view(text.constData(), text.size()), at.spans) != at.fingerprint)
    throw _FileChanged();
}

QByteArray _bytesOf(const StoredFileRead& file) {
  if (file.status == StoredFileRead::Status::missing) throw std::runtime_error("the file no longer exists");
  if (file.status != StoredFileRead::Status::read) throw std::runtime_error(file.reason.toStdString());
  return file.bytes;
}

// The game file's bytes while it still holds the game as it was read.
QByteArray _readUnchanged(const GameHistory::Location& at) {
  QByteArray text = _bytesOf(readStoredFile(at.path, kMaxStoredGameBytes));
  _requireUnchanged(at, text);
  return text;
}

// The bytes of a source: the held file's, else the content read whole, else
// the file where it stands now; throws _FileChanged unless they still hold
// the game as it was read.
QByteArray _readSource(const GameHistory::Source& source) {
  if (!source.file && source.read.isNull()) return _readUnchanged(source.at);
  QByteArray text = source.file ? _bytesOf(source.file->readAll()) : source.read;
  _requireUnchanged(source.at, text);
  return text;
}

// The stacks' array texts of a file's bytes.
GameHistory::StoredText _stacksIn(const GameHistory::Location& at, const QByteArray& text) {
  const std::string_view view(text.constData(), text.size());
  GameHistory::StoredText stored{"[]", "[]"};
  if (at.spans.undo) stored.undo = at.spans.undo->of(view);
  if (at.spans.redo) stored.redo = at.spans.redo->of(view);
  return stored;
}

// The same from a held file, reading only the stacks.
GameHistory::StoredText _stacksInHeld(const GameHistory::Source& source) {
  std::vector<FileRange> ranges;
  for (const std::optional<TextSpan>& span : {source.at.spans.undo, source.at.spans.redo})
    if (span) ranges.emplace_back(span->begin, span->end);
  const StoredFileParts parts = source.file->readParts(ranges);
  if (parts.status != StoredFileRead::Status::read) throw std::runtime_error(parts.reason.toStdString());
  GameHistory::StoredText stored{"[]", "[]"};
  std::size_t next = 0;
  if (source.at.spans.undo) stored.undo = parts.parts[next++].toStdString();
  if (source.at.spans.redo) stored.redo = parts.parts[next++].toStdString();
  return stored;
}

}  // namespace

std::optional<GameHistory::Location> GameHistory::_location() const {
  QMutexLocker lock(&mutex_);
  if (const auto* location = std::get_if<Location>(&state_)) return *location;
  return std::nullopt;
}

GameHistory::State GameHistory::state() const {
  QMutexLocker lock(&mutex_);
  if (const auto* stacks = std::get_if<Stacks>(&state_)) return *stacks;
  if (const auto* location = std::get_if<Location>(&state_)) return *location;
  const Pending& pending = std::get<Pending>(state_);
  return Building{pending.top, pending.source};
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

GameHistory::Stacks GameHistory::open(QString* failure) const {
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
  return build(Source{std::move(*location), {}, nullptr}, failure);
}

GameHistory::Stacks GameHistory::build(const Source& source, QString* failure, bool* changed) {
  const auto failed = [&](const std::exception& error) {
    qWarning().noquote() << "SavedGame:" << QFileInfo(source.at.path).fileName()
                         << "opened without its undo history -" << error.what();
    if (failure) *failure = QString::fromUtf8(error.what());
    return Stacks{};
  };
  try {
    const QByteArray text = _readSource(source);
    const std::string_view view(text.constData(), text.size());
    Stacks stacks;
    if (source.at.spans.undo) stacks.undo = buildStackFromText(source.at.spans.undo->of(view));
    if (source.at.spans.redo) stacks.redo = buildStackFromText(source.at.spans.redo->of(view));
    return stacks;
  } catch (const _FileChanged& error) {
    if (changed) *changed = true;
    return failed(error);
  } catch (const std::exception& error) {
    return failed(error);
  }
}

GameHistory::SourceRef GameHistory::sourceIn(QByteArray read) const {
  std::optional<Location> location = _location();
  if (!location) return nullptr;
  return std::make_shared<const Source>(Source{std::move(*location), std::move(read), nullptr});
}

GameHistory::SourceRef GameHistory::holdIfUnchanged() const {
  std::optional<Location> location = _location();
  return location ? holdIfUnchanged(std::move(*location)) : nullptr;
}

GameHistory::SourceRef GameHistory::holdIfUnchanged(Location at, std::string* digest) {
  std::shared_ptr<const HeldStoredFile> file = HeldStoredFile::open(at.path, at.fileSize);
  if (!file || file->size() != at.fileSize) return nullptr;
  std::vector<FileRange> ranges;
  for (const TextSpan& part : partsOutsideStacks(at.fileSize, at.spans)) ranges.emplace_back(part.begin, part.end);
  const StoredFileParts outside = file->readParts(ranges);
  if (outside.status != StoredFileRead::Status::read) return nullptr;
  std::vector<std::string_view> parts;
  for (const QByteArray& part : outside.parts) parts.emplace_back(part.constData(), part.size());
  if (fingerprintOutsideStacks(parts) != at.fingerprint) return nullptr;
  if (digest) *digest = digestOutsideStacks(parts);
  return std::make_shared<const Source>(Source{std::move(at), {}, std::move(file)});
}

qsizetype GameHistory::fileSize() const {
  const std::optional<Location> location = _location();
  return location ? location->fileSize : 0;
}

std::optional<GameHistory::StoredText> GameHistory::storedText() const {
  const std::optional<Location> location = _location();
  if (!location) return std::nullopt;
  try {
    return _stacksIn(*location, _readUnchanged(*location));
  } catch (const std::exception& error) {
    throw std::runtime_error("the undo history of " + QFileInfo(location->path).fileName().toStdString() +
                             " could not be copied: " + error.what());
  }
}

std::optional<GameHistory::PendingText> GameHistory::pendingText() const {
  Pending pending;
  {
    QMutexLocker lock(&mutex_);
    const auto* building = std::get_if<Pending>(&state_);
    if (!building || !building->source) return std::nullopt;
    pending = *building;
  }
  const Source& source = *pending.source;
  try {
    StoredText base = source.file ? _stacksInHeld(source) : _stacksIn(source.at, _readSource(source));
    return PendingText{std::move(base), std::move(pending.top)};
  } catch (const std::exception& error) {
    throw std::runtime_error("the undo history of " + QFileInfo(source.at.path).fileName().toStdString() +
                             " could not be copied: " + error.what());
  }
}

std::optional<GameHistory::Stacks> GameHistory::topWhileBuilding() const {
  QMutexLocker lock(&mutex_);
  if (const auto* pending = std::get_if<Pending>(&state_)) return pending->top;
  return std::nullopt;
}

void GameHistory::storedAt(Location location) const {
  QMutexLocker lock(&mutex_);
  state_ = std::move(location);
}
