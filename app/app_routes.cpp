/*
 * Makes each page on demand, wires the intent signals of pages that have any to further routes
 * here, and pushes the page on the navigator. Every open method builds its page from AppState's
 * shared objects, connects lambdas that capture this, pushes, and returns the page, so one page's
 * request opens the next through this object alone. Adds to the album from the import screen or
 * the grid editor end in replaceWithGameList, which swaps the adding page for its slot's game list
 * through _replace. Loading a game for play goes to the album session instead.
 */
#include "app/app_routes.h"

#include "app/app_state.h"
#include "app/models/album_session.h"
#include "app/screens/difficulty_screen.h"
#include "app/screens/game_list_screen.h"
#include "app/screens/game_screen.h"
#include "app/screens/grid_editor_screen.h"
#include "app/screens/help_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/import_screen.h"
#include "app/screens/new_game_dialog.h"
#include "app/screens/grid_crop_screen.h"
#include "app/screens/qr_share_screen.h"
#include "app/screens/settings_screen.h"
#include "app/screens/slideshow_screen.h"

// The pages of the album's road are made inside the navigator: a page made
// on its own and moved in afterwards has the application's style sheet
// worked out again for each of its widgets, which costs more than the rest
// of the page before its slide can start.
AppRoutes::AppRoutes(AppState& state, Navigator& navigator, QObject* parent)
    : QObject(parent), state_(state), navigator_(navigator) {}

HomeScreen* AppRoutes::openHome() {
  auto* home = new HomeScreen(state_);
  connect(home, &HomeScreen::importRequested, this, [this] { openImport(); });
  connect(home, &HomeScreen::settingsRequested, this, [this] { openSettings(); });
  connect(home, &HomeScreen::levelsRequested, this,
          [this](SudokuMapType mapType, SudokuAdjType adjType) { openLevels(mapType, adjType); });
  navigator_.push(home);
  return home;
}

DifficultyScreen* AppRoutes::openLevels(SudokuMapType mapType, SudokuAdjType adjType) {
  // Given the navigator as parent at construction, so its widgets get the style sheet in one pass
  // before the slide starts.
  auto* levels = new DifficultyScreen(state_, mapType, adjType, &navigator_);
  connect(levels, &DifficultyScreen::gameListRequested, this,
          [this](SudokuMapType map, SudokuAdjType adj, SudokuDifficulty level) { openGameList(map, adj, level); });
  navigator_.push(levels);
  return levels;
}

GameListScreen* AppRoutes::openGameList(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty,
                                        std::optional<QString> revealUuid) {
  // Its import and slideshow intents are wired before the push, so they work from the list's first
  // frame.
  auto* list = _connectGameList(new GameListScreen(state_, mapType, adjType, difficulty, std::move(revealUuid), &navigator_));
  navigator_.push(list);
  return list;
}

GameListScreen* AppRoutes::replaceWithGameList(QWidget* page, const SavedGameRef& game) {
  // Returns null and opens nothing when the game ref is empty or the page is no longer held, for
  // example because it was closed before the add finished.
  if (!game || !navigator_.holds(page)) return nullptr;
  auto* list =
      _connectGameList(new GameListScreen(state_, game->mapType(), game->adjType(), game->difficulty(), game->uuid()));
  _replace(page, list);
  return list;
}

void AppRoutes::_replace(QWidget* page, QWidget* next) {
  // With the adding page on top it is swapped in one step, so back leads below it. With a dialog
  // or page opened over it meanwhile, it closes where it lies and the list lands above that page
  // or dialog.
  if (navigator_.topRoute() == page) {
    navigator_.pushReplacement(next);
  } else {
    navigator_.close(page);
    navigator_.push(next);
  }
}

GameListScreen* AppRoutes::_connectGameList(GameListScreen* list) {
  connect(list, &GameListScreen::importRequested, this, [this] { openImport(); });
  // The list is captured so the slot is read from it at the click; index is the slideshow page to
  // start on.
  connect(list, &GameListScreen::slideshowRequested, this, [this, list](int index) {
    openSlideshow(list->mapType(), list->adjType(), list->difficulty(), index);
  });
  return list;
}

SlideshowScreen* AppRoutes::openSlideshow(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty,
                                          int initialIndex) {
  auto* slideshow = new SlideshowScreen(state_, mapType, adjType, difficulty, initialIndex, &navigator_);
  connect(slideshow, &SlideshowScreen::shareRequested, this,
          [this](const SavedGameRef& game) { openQrShare(game); });
  connect(slideshow, &SlideshowScreen::openGameRequested, this,
          [this](const QString& heroTag, const RouteResult& onClosed) { openGame(heroTag, onClosed); });
  navigator_.push(slideshow);
  return slideshow;
}

QWidget* AppRoutes::openGame(const QString& heroTag, RouteResult onClosed) {
  // The game screen takes the engine and settings directly, which creates either one on first use.
  auto* game = new GameScreen(state_.puzzleEngine(), state_.settings(), heroTag, &navigator_);
  connect(game, &GameScreen::importRequested, this, [this] { openImport(); });
  connect(game, &GameScreen::helpRequested, this, [this] { openHelp(); });
  connect(game, &GameScreen::settingsRequested, this, [this] { openSettings(); });
  connect(game, &GameScreen::newGameRequested, this,
          [this, game] { showNewGameDialog(game, state_.puzzleEngine(), {}); });
  // onClosed goes with the push, so whoever opened the game gets the board's PNG bytes or no
  // result when the route closes.
  navigator_.push(game, std::move(onClosed));
  return game;
}

ImportScreen* AppRoutes::openImport(std::optional<QString> initialText) {
  auto* import = new ImportScreen(state_.puzzleEngine(), state_.savedGames(), state_.thumbnails(),
                                  std::move(initialText));
  connect(import, &ImportScreen::imagePicked, this, [this](const QByteArray& bytes) { openPhotoCrop(bytes); });
  connect(import, &ImportScreen::manualEntryRequested, this, [this] { openGridEditor(); });
  // albumSession() builds the session on first use, creating any of the engine, album and
  // thumbnail cache not yet made.
  connect(import, &ImportScreen::loadedForPlay, this,
          [this](const SavedGameRef& game) { state_.albumSession().replacedBy(game); });
  // The import page is captured so replaceWithGameList can check it is still in the navigator and
  // take its place.
  connect(import, &ImportScreen::addedToAlbum, this,
          [this, import](const SavedGameRef& game) { replaceWithGameList(import, game); });
  navigator_.push(import);
  return import;
}

GridCropScreen* AppRoutes::openPhotoCrop(const QByteArray& imageBytes) {
  auto* crop = new GridCropScreen(imageBytes);
  connect(crop, &GridCropScreen::gridRead, this,
          [this, crop](const std::vector<int>& digits) { _openScannedGrid(crop, digits); });
  navigator_.push(crop);
  return crop;
}

void AppRoutes::_openScannedGrid(GridCropScreen* crop, const std::vector<int>& digits) {
  // A scan always opens as a normal-adjacency camera puzzle, titled for checking. It replaces the
  // crop screen, so back does not return to the crop.
  auto* editor = new EditableGridScreen(state_.puzzleEngine(), state_.savedGames(), digits, SudokuAdjType::normal,
                                        PuzzleOrigin::camera, QString("Check the Grid"));
  _connectEditor(editor);
  _replace(crop, editor);
}

EditableGridScreen* AppRoutes::openGridEditor() {
  // An empty grid of 81 cells, each zero.
  auto* editor = new EditableGridScreen(state_.puzzleEngine(), state_.savedGames(), std::vector<int>(81, 0),
                                        SudokuAdjType::normal, PuzzleOrigin::imported);
  _connectEditor(editor);
  navigator_.push(editor);
  return editor;
}

void AppRoutes::_connectEditor(EditableGridScreen* editor) {
  connect(editor, &EditableGridScreen::loadedForPlay, this,
          [this](const SavedGameRef& game) { state_.albumSession().replacedBy(game); });
  connect(editor, &EditableGridScreen::addedToAlbum, this,
          [this, editor](const SavedGameRef& game) { replaceWithGameList(editor, game); });
}

SettingsScreen* AppRoutes::openSettings() {
  auto* settings = new SettingsScreen(state_.settings());
  connect(settings, &SettingsScreen::helpRequested, this, [this] { openHelp(); });
  navigator_.push(settings);
  return settings;
}

HelpScreen* AppRoutes::openHelp() {
  auto* help = new HelpScreen();
  // No result handler, but its own transition, so the help turns in like a page instead of
  // sliding.
  navigator_.push(help, {}, helpFlipTransition());
  return help;
}

QrShareScreen* AppRoutes::openQrShare(const SavedGameRef& game) {
  auto* share = new QrShareScreen(game);
  navigator_.push(share);
  return share;
}
