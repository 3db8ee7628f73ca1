// How the pages reach one another. Screens only say what the player asked
// for (their intent signals: open the game list of a slot, open a game, new
// game, import, added to the album, ...); the routes make the page asked
// for with the root's shared objects, connect its own intents when they
// push it, and hand it to the navigator. No screen knows another.
#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

#include "app/models/saved_game.h"
#include "app/puzzle/puzzle_types.h"
#include "app/widgets/navigator.h"

class AppState;
class DifficultyScreen;
class EditableGridScreen;
class GameListScreen;
class GridCropScreen;
class HelpScreen;
class HomeScreen;
class ImportScreen;
class QrShareScreen;
class SettingsScreen;
class SlideshowScreen;

class AppRoutes : public QObject {
  Q_OBJECT

 public:
  AppRoutes(AppState& state, Navigator& navigator, QObject* parent = nullptr);

  // The first page: the home screen, pushed at the bottom of the navigator.
  HomeScreen* openHome();
  // The levels of one kind of game.
  DifficultyScreen* openLevels(SudokuMapType mapType, SudokuAdjType adjType);
  // The game list of one slot, scrolling `revealUuid` into view when given.
  GameListScreen* openGameList(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty,
                               std::optional<QString> revealUuid = std::nullopt);
  // The last step of every successful add to the album (the import screen,
  // the grid editor): `page` gives way to the game list of `game`'s slot,
  // which scrolls the new game into view; nothing when `page` has left the
  // navigator.
  GameListScreen* replaceWithGameList(QWidget* page, const SavedGameRef& game);
  // The slideshow of one slot at page `initialIndex`.
  SlideshowScreen* openSlideshow(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty,
                                 int initialIndex);
  // The game screen for the current game, its board tagged `heroTag`; its
  // route closes with the board's PNG bytes (a QByteArray) or without a
  // result, which `onClosed` gets. Every route to the game screen comes
  // here, so tests of the album screens stand a page of their own in for it.
  virtual QWidget* openGame(const QString& heroTag, RouteResult onClosed = {});
  // The import screen, its field holding `initialText` when given (read
  // once the page is shown).
  ImportScreen* openImport(std::optional<QString> initialText = std::nullopt);
  // The photo crop screen with the picture picked on the import screen.
  GridCropScreen* openPhotoCrop(const QByteArray& imageBytes);
  // The grid editor on an empty grid ("Enter manually").
  EditableGridScreen* openGridEditor();
  // The settings, the help viewer at "index.html" (turning in like a page)
  // and the QR share screen of `game`.
  SettingsScreen* openSettings();
  HelpScreen* openHelp();
  QrShareScreen* openQrShare(const SavedGameRef& game);

 private:
  // The game list's import icon and its cards.
  GameListScreen* _connectGameList(GameListScreen* list);
  // `page` gives way to `next`: in its place when it is on top; under a page
  // or dialog opened over it meanwhile, `page` closes where it lies and
  // `next` opens on top.
  void _replace(QWidget* page, QWidget* next);
  // The grid a scan read, in the grid editor that takes the crop screen's
  // place.
  void _openScannedGrid(GridCropScreen* crop, const std::vector<int>& digits);
  // An add to the album in the editor gives way to the game list.
  void _connectEditor(EditableGridScreen* editor);

  AppState& state_;
  Navigator& navigator_;
};
