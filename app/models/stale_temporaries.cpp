#include "app/models/stale_temporaries.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "app/background_pool.h"
#include "app/models/saved_game.h"
#include "app/models/stored_files.h"

namespace {

// The names the program writes in the games folder, past the game's uuid:
// its file, the copy of a damaged file of it (".damaged", ".damaged-2", ...),
// its play journal, its grid image ("<uuid>.<thumbSig>.png").
const QRegularExpression kFileOfAGame(
    QStringLiteral(R"(^([^.]+)\.(kvrjson(\.damaged(-[0-9]+)?)?|kvrplay|[0-9]+\.png)$)"));

// The queue files in the games folder's "queues" folder.
const QRegularExpression kQueueFile(QStringLiteral(R"(^queue_[0-9]+_[0-9]+_[0-9]+\.json$)"));
const QString kQueuesFolder = QStringLiteral("queues");

bool _isWrittenInTheGamesFolder(const QString& name) {
  if (name == QLatin1String("settings.json") || name == QLatin1String("exemplars.json")) return true;
  const QRegularExpressionMatch match = kFileOfAGame.match(name);
  return match.hasMatch() && isCanonicalUuid(match.captured(1));
}

}  // namespace

bool isGamesFolderTemporaryName(const QString& name) {
  const std::optional<QString> target = temporaryTargetName(name);
  return target && _isWrittenInTheGamesFolder(*target);
}

namespace {

// Appends `prefix` + each temporary name in `folder` that `isOurs` takes.
void _listTemporaries(const QString& folder, const QString& prefix, bool (*isOurs)(const QString&),
                      QStringList& names) {
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    // Temporary names start with a dot; most of the folder's do not.
    if (entry->d_name[0] != '.') continue;
    const QString name = QFile::decodeName(entry->d_name);
    if (isOurs(name)) names.append(prefix + name);
  }
  ::closedir(dir);
}

bool _isQueuesFolderTemporaryName(const QString& name) {
  const std::optional<QString> target = temporaryTargetName(name);
  return target && kQueueFile.match(*target).hasMatch();
}

}  // namespace

QStringList listedGamesFolderTemporaries(const QString& folder) {
  QStringList names;
  _listTemporaries(folder, QString(), isGamesFolderTemporaryName, names);
  _listTemporaries(folder + "/" + kQueuesFolder, kQueuesFolder + "/", _isQueuesFolderTemporaryName, names);
  return names;
}

int removeGamesFolderTemporaries(const QString& folder, const QStringList& names) {
  int removed = 0;
  for (const QString& name : names) {
    const QByteArray path = QFile::encodeName(folder + "/" + name);
    // Judged without following a link; unlink() removes a name, never what
    // a link there points to, should the name change kind meanwhile.
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(path.constData()) == 0) {
      ++removed;
    } else if (const int error = errno; error != ENOENT) {
      qWarning().noquote() << QStringLiteral("Could not remove the leftover %1: %2")
                                  .arg(name, QString::fromLocal8Bit(std::strerror(error)));
    }
  }
  if (removed > 0)
    qInfo().noquote()
        << QStringLiteral("Removed %1 temporary files that writes cut short had left in %2").arg(removed).arg(folder);
  return removed;
}

QFuture<int> sweepGamesFolderTemporaries(const QString& folder) {
  const QStringList names = listedGamesFolderTemporaries(folder);
  if (names.isEmpty()) return QtFuture::makeReadyFuture(0);
  return QtConcurrent::run(&backgroundPool(), [folder, names] { return removeGamesFolderTemporaries(folder, names); });
}
