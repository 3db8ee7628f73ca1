/*
 * A function-local static hook lets tests intercept the route; when it is non-empty it replaces
 * the real replacement.
 */
#include "app/screens/game_list_route.h"

#include "app/screens/game_list_screen.h"
#include "app/widgets/navigator.h"

namespace {

GameListRoute& _testRoute() {
  static GameListRoute route;
  return route;
}

}  // namespace

void replaceWithGameList(QWidget* page, const SavedGameRef& game) {
  if (_testRoute()) {
    _testRoute()(page, game);
    return;
  }
  if (replacePageWithGameList(page, game)) return;
  // When replacePageWithGameList declines, the navigator pops back to its first page.
  if (Navigator* navigator = Navigator::of(page)) navigator->popUntilFirst();
}

void setGameListRouteForTests(GameListRoute route) { _testRoute() = std::move(route); }
