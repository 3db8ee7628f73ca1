// The temporary files that writes cut short (a kill, a crash, a power cut)
// leave in the games folder. Every file the program writes there goes first
// to ".<name>.<random>.tmp" beside it (stored_files.h), and a write that
// never reached its rename leaves that file behind for good: no later write
// reuses its name, and one of a long game can hold up to 256 MiB. Each start
// sweeps them away.
//
// Only what the program's own writer makes is removed: regular files (never
// a link, which is not followed either, nor a folder) named as the temporary
// files of game files, the copies of damaged game files, play journals, grid
// images, settings.json and exemplars.json in the games folder, and of the
// queue files in its "queues" folder. Any other name, and anything in
// another folder, stays.
//
// A temporary file found there is a leftover only while no write of this
// program's is under way: the sweep lists the folder at the start, before
// the run's first write, and only while the run holds the album's lock, so
// that no other program writes there either.
#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

// Whether `name` is the name of the temporary file of a file the program
// writes in the games folder.
bool isGamesFolderTemporaryName(const QString& name);

// The names in `folder` now that isGamesFolderTemporaryName takes, and
// those of queue files' temporaries in its "queues" folder (as
// "queues/<name>"), whatever kind of file they name; none when a folder
// cannot be listed. Only the
// names are read, which is quick even in a folder of thousands of games.
QStringList listedGamesFolderTemporaries(const QString& folder);

// Removes those of `names` in `folder` that are regular files now; returns
// how many it removed. A name that now stands for a link or a folder is
// passed over.
int removeGamesFolderTemporaries(const QString& folder, const QStringList& names);

// The start's sweep: lists `folder` at once, on the calling thread, then
// removes what it found on the background pool; the future gives the number
// removed. Call it before the run's first write, under the album's lock.
QFuture<int> sweepGamesFolderTemporaries(const QString& folder);
