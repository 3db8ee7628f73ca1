// The threads the program's own background work runs on: reading the album
// and the queues, building histories, writing queue files, rendering
// thumbnails, classifying, decoding pictures and camera frames.
//
// Qt's global pool is left to Qt. The UI thread's image scaling and
// conversion split a large picture across that pool and wait for the parts,
// so one long task of ours queued there (a parse, a write waiting for the
// disk) would hold the window still until it ended.
#pragma once

class QThreadPool;

QThreadPool& backgroundPool();
