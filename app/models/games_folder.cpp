/*
 * Resolves the games folder path: a test override, held in a mutex-guarded string, wins when
 * non-empty; otherwise it is the documents location plus "/KivaraGames".
 */
#include "app/models/games_folder.h"

#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace {

std::mutex _overrideMutex;
QString _override;  // under _overrideMutex

}  // namespace

QString gamesFolderPath() {
  {
    std::lock_guard lock(_overrideMutex);
    if (!_override.isEmpty()) return _override;
  }
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/KivaraGames";
}

QString ensureGamesFolder() {
  const QString path = gamesFolderPath();
  // mkpath also reports success when the folder already exists.
  return QDir().mkpath(path) ? path : QString();
}

void setGamesFolderForTests(const QString& path) {
  std::lock_guard lock(_overrideMutex);
  _override = path;
}
