// The album as the next start reads it, for checks of what the files hold
// rather than what some store keeps in memory.
#pragma once

#include <QString>

#include <vector>

#include "app/models/saved_game.h"

namespace kivara::test {

// Every game of the games folder, newest first, as a store of its own loads
// it at a start (leftover journals joined into their files, damaged ones
// kept aside): only once no other store writes there.
std::vector<SavedGameRef> albumOnDisk();
// The game of that uuid as the next start would read it, its history held:
// its file with the journal beside it joined in memory, as a start joins it
// (only to the state of the file it names); the folder is only read. Null
// when there is no such game file or it cannot be read.
SavedGameRef gameOnDisk(const QString& uuid);

}  // namespace kivara::test
