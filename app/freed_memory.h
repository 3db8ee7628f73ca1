// Giving the memory that a long game took back to the system once the game
// is let go.
//
// A game of a few thousand moves holds tens of megabytes while it is played:
// its undo entries, their texts kept for the autosave, and the text of its
// file at each write. glibc's allocator keeps what is freed for the next
// allocation. Each thread that allocates has an arena of its own, which
// gives memory back only from its top, and only past a threshold that rises
// to twice the largest mapped block freed so far (a file's text of 30 MB
// makes it 60 MB); the holes a freed history leaves between blocks still in
// use are kept as they are. Left alone, the program keeps the size of the
// longest game played for as long as it runs.
//
// So, once a game's history has been let go, returnFreedMemory gives the
// free pages of every arena back, holes included (malloc_trim), on a thread
// of its own. The allocator's thresholds are left to glibc, which raises
// them to the largest block freed: a large buffer (a file's text, a
// picture, a batch of game files read at start) is then reused from the
// heap instead of mapped and unmapped each time. Fixed low thresholds would
// give memory back at every free too, but they send every such buffer to
// the kernel and back: a start with a thousand long games took ten times
// as long, and opening a long game half as long again.
#pragma once

#include <cstddef>
#include <functional>

// Gives the free memory of every arena back to the system, on a thread of
// its own (after a long game it takes up to a tenth of a second). A call
// while one is waiting to run adds nothing; a call while one runs makes one
// more, for what was freed meanwhile.
void returnFreedMemory();

// What returnFreedMemory runs on its thread: malloc_trim(0) unless replaced
// (by a test, which then sees when and how often it is run); null restores
// it.
using FreedMemoryReturner = std::function<void()>;
void setFreedMemoryReturner(FreedMemoryReturner returner);
