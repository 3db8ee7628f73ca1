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
// So, two things:
// - at start the allocator is set up (setUpAllocator): a block of
//   kMappedBlockBytes or more (a file's text, a picture) is mapped on its
//   own and unmapped when freed; an arena whose free top passes
//   kKeptTopBytes gives it back at once; and a small block freed joins its
//   free neighbours at once instead of waiting in a "fast bin" (one left
//   between a freed history and the arena's top would keep the two apart
//   until malloc_trim merges them, into a top that malloc_trim never gives
//   back in a thread's arena);
// - once a game's history has been let go, returnFreedMemory gives the
//   free pages of every arena back, holes included (malloc_trim).
#pragma once

#include <cstddef>
#include <functional>

inline constexpr std::size_t kMappedBlockBytes = 1 << 20;
inline constexpr std::size_t kKeptTopBytes = 4 << 20;

// Sets the allocator up as above; called once, at start, before the first
// screen.
void setUpAllocator();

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
