// The last step of every successful add to the album (the import screen,
// the grid editor): the adding page gives way to the game list of the new
// game's map type, diagonal rule and level, which scrolls the new game into
// view.
#pragma once

#include <functional>

#include "app/models/saved_game.h"

class QWidget;

// Replaces `page` on its navigator by the game list that shows `game`.
// Until the game list exists the page closes to the home screen instead.
void replaceWithGameList(QWidget* page, const SavedGameRef& game);

// Tests see the replacement here instead; an empty function restores it.
using GameListRoute = std::function<void(QWidget* page, const SavedGameRef& game)>;
void setGameListRouteForTests(GameListRoute route);
