// The folder every file of the game lives in: the user's documents folder
// followed by "/KivaraGames". Tests point it at a temporary folder instead.
// Safe to call from any thread.
#pragma once

#include <QString>

// The games folder's path (not created here).
QString gamesFolderPath();

// The games folder's path after creating it, with any missing parents; empty
// when it cannot be created.
QString ensureGamesFolder();

// Makes `path` the games folder; an empty path restores the documents folder.
void setGamesFolderForTests(const QString& path);
