// A temporary folder made the games folder for as long as the fixture lives,
// so no test reads or writes the user's own games and settings. The
// documents folder is the games folder again when the fixture goes, however
// the test ended.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include "app/models/games_folder.h"

namespace kivara::test {

class TemporaryGamesFolder {
 public:
  // The games folder is `subfolder` of the temporary folder when given (not
  // made here, for tests of the folder's creation), else the folder itself.
  explicit TemporaryGamesFolder(const QString& subfolder = QString())
      : path_(subfolder.isEmpty() ? dir_.path() : dir_.filePath(subfolder)) {
    setGamesFolderForTests(path_);
  }
  ~TemporaryGamesFolder() { setGamesFolderForTests(QString()); }
  TemporaryGamesFolder(const TemporaryGamesFolder&) = delete;
  TemporaryGamesFolder& operator=(const TemporaryGamesFolder&) = delete;

  bool isValid() const { return dir_.isValid(); }
  // The games folder.
  QString path() const { return path_; }
  // The temporary folder, and a path inside it.
  QString root() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }
  // Makes `path` the games folder until the fixture goes (a path below a
  // file, say, where no folder can be made); `path()` still names the first.
  void pointAt(const QString& path) const { setGamesFolderForTests(path); }

 private:
  QTemporaryDir dir_;
  QString path_;
};

}  // namespace kivara::test
