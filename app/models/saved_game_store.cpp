#include "app/models/saved_game_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/models/games_folder.h"

using nlohmann::ordered_json;

namespace {

const QString kGameFileSuffix = QStringLiteral(".kvrjson");
const QString kExemplarsFile = QStringLiteral("exemplars.json");

QByteArray _compactUtf8(const ordered_json& json) {
  return QByteArray::fromStdString(json.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

// The whole new content goes to a temporary file beside the target, which
// then replaces the target in one rename; a failure at any point leaves the
// previous file as it was. Unbuffered, because QSaveFile (Qt 6.4) does not
// notice a failure of the buffer's flush at commit and would rename a
// truncated file over the target (a small file on a full disk).
std::optional<QString> _writeAtomically(const QString& path, const QByteArray& content) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(content) == content.size() &&
      file.commit())
    return std::nullopt;
  const QString reason = file.errorString();
  file.cancelWriting();
  return QStringLiteral("Could not write %1: %2").arg(QFileInfo(path).fileName(), reason);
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

// One game file, or null when it is not a readable game whose uuid is its
// file name.
SavedGameRef _readGameFile(const QFileInfo& info) {
  try {
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    const QByteArray text = file.readAll();
    auto game = std::make_shared<const SavedGame>(SavedGame::fromJson(ordered_json::parse(text.begin(), text.end())));
    const QString expectedUuid = info.fileName().chopped(kGameFileSuffix.size());
    if (!isCanonicalUuid(game->uuid()) || game->uuid() != expectedUuid)
      throw std::runtime_error("its uuid is not its file name");
    return game;
  } catch (const std::exception& error) {
    qDebug().noquote() << "SavedGameStore: skipped" << info.fileName() << "-" << error.what();
    return nullptr;
  }
}

// The exemplars as stored: none when the file is missing, unreadable or not
// a JSON object; otherwise its entries up to the first that is not a text.
std::optional<SavedGameStore::ExemplarMap> _readExemplars(const QString& folder) {
  QFile file(folder + "/" + kExemplarsFile);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = file.readAll();
  const ordered_json json = ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (!json.is_object()) return std::nullopt;
  SavedGameStore::ExemplarMap exemplars;
  for (const auto& [key, value] : json.items()) {
    if (!value.is_string()) break;
    exemplars.emplace_back(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
  }
  return exemplars;
}

struct _Album {
  std::vector<SavedGameRef> games;
  std::optional<SavedGameStore::ExemplarMap> exemplars;
};

// Runs on a worker: the files are parsed in parallel, the album is sorted
// newest first (files listed in name order break ties).
_Album _readAlbum(const QString& folder) {
  if (!QDir().mkpath(folder)) throw std::runtime_error("could not create the games folder");
  std::optional<QFileInfoList> files = _listFiles(folder);
  if (!files) throw std::runtime_error("could not list the games folder");
  files->removeIf([](const QFileInfo& info) { return !info.fileName().endsWith(kGameFileSuffix); });

  _Album album;
  album.games = QtConcurrent::blockingMapped<std::vector<SavedGameRef>>(*files, _readGameFile);
  std::erase(album.games, nullptr);
  std::stable_sort(album.games.begin(), album.games.end(),
                   [](const SavedGameRef& a, const SavedGameRef& b) { return a->created() > b->created(); });
  album.exemplars = _readExemplars(folder);
  return album;
}

}  // namespace

SavedGameStore::SavedGameStore(QObject* parent) : QObject(parent) {}

QFuture<void> SavedGameStore::load() {
  return QtConcurrent::run(_readAlbum, gamesFolderPath()).then(this, [this](_Album album) {
    games_ = std::move(album.games);
    if (album.exemplars) exemplars_ = std::move(*album.exemplars);
    Q_EMIT changed();
  });
}

std::optional<QString> SavedGameStore::save(SavedGameRef game) {
  if (!isCanonicalUuid(game->uuid())) return QStringLiteral("Not a game name: %1").arg(game->uuid());
  const QString folder = ensureGamesFolder();
  if (folder.isEmpty()) return _noFolder();
  if (auto error = _writeAtomically(folder + "/" + game->uuid() + kGameFileSuffix, _compactUtf8(game->toJson())))
    return error;

  const auto same = std::find_if(games_.begin(), games_.end(), [&](const SavedGameRef& g) { return g->uuid() == game->uuid(); });
  if (same != games_.end())
    *same = std::move(game);
  else
    games_.push_back(std::move(game));
  Q_EMIT changed();
  return std::nullopt;
}

std::optional<QString> SavedGameStore::deleteGame(const QString& uuid) {
  if (!isCanonicalUuid(uuid)) return QStringLiteral("Not a game name: %1").arg(uuid);
  const QString folder = ensureGamesFolder();
  if (folder.isEmpty()) return _noFolder();
  QFile file(folder + "/" + uuid + kGameFileSuffix);
  if (file.exists() && !file.remove())
    return QStringLiteral("Could not delete %1: %2").arg(uuid + kGameFileSuffix, file.errorString());
  if (auto error = deleteGridImage(uuid)) return error;

  std::erase_if(games_, [&](const SavedGameRef& g) { return g->uuid() == uuid; });
  std::erase_if(exemplars_, [&](const auto& entry) { return entry.second == uuid; });
  _saveExemplars();
  Q_EMIT changed();
  return std::nullopt;
}

std::optional<QString> SavedGameStore::saveGridImage(const QString& uuid, qint64 thumbSig, const QByteArray& png) {
  if (auto error = deleteGridImage(uuid)) return error;
  return _writeAtomically(gamesFolderPath() + "/" + gridImageFileName(uuid, thumbSig), png);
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

void SavedGameStore::_saveExemplars() const {
  const QString folder = ensureGamesFolder();
  if (folder.isEmpty()) return;
  ordered_json json = ordered_json::object();
  for (const auto& [key, uuid] : exemplars_) json[key.toStdString()] = uuid.toStdString();
  _writeAtomically(folder + "/" + kExemplarsFile, _compactUtf8(json));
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
