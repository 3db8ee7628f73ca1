// Seeding the album from the queues, so that a first start shows games in
// every slot: each combination without an album game gets up to two.
//
// One harvest makes the puzzles of several levels from one solution grid,
// so the queues of one board kind hold the same grid with more or fewer
// clues. The seeded games of a board kind each come from a grid of their
// own: a queue gives the first entry whose grid no seeded game of its kind
// has yet, and entries passed over stay queued.
#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QPromise>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "app/models/puzzle_queue_store.h"
#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_ffi.h"

namespace {

constexpr int kSeedsPerCombination = 2;

// The entry's board, read through the bridge as a new game from the queue
// reads it; throws std::logic_error for an image the bridge refuses.
std::unique_ptr<PuzzleFFI> _boardOf(const PuzzleQueueEntry& entry) {
  return restoredBoard(entry.puzzleBytes, entry.mapType, entry.adjType);
}

// The solution digits of a board, one byte a cell: the name of its grid.
QByteArray _solutionGrid(const PuzzleFFI& board) {
  QByteArray grid(81, '\0');
  for (int i = 0; i < 81; ++i) grid[i] = static_cast<char>(board.getCell(i).solution);
  return grid;
}

// The solution grid of an entry; empty for one the bridge refuses.
QByteArray _solutionGridOf(const PuzzleQueueEntry& entry) {
  try {
    return _solutionGrid(*_boardOf(entry));
  } catch (const std::logic_error&) {
    return {};
  }
}

bool _isColorMap(const std::vector<int>& colours) {
  return colours.size() == 9 && std::all_of(colours.begin(), colours.end(), [](int c) { return c >= 0 && c <= 3; });
}

// The entry as a fresh, unplayed album game, its open cells counted on its
// board.
SavedGameRef _entryToSavedGame(const PuzzleQueueEntry& entry, const PuzzleFFI& board) {
  return std::make_shared<const SavedGame>(SavedGameFields{.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                           .created = QDateTime::currentDateTime(),
                                                           .difficulty = entry.difficulty,
                                                           .mapType = entry.mapType,
                                                           .adjType = entry.adjType,
                                                           .distance = board.distance(),
                                                           .puzzleBytes = entry.puzzleBytes,
                                                           .colorMap = entry.colorMap});
}

void _skipDamaged(const QString& problem) {
  qDebug().noquote() << "PuzzleQueueStore.seedAlbum: skipped a damaged queue entry:" << problem;
}

}  // namespace

// Where a seeding stands: it takes up to two entries of each combination in
// turn, one at a time, and goes on once the album holds the game written.
struct PuzzleQueueStore::_Seeding {
  QPointer<SavedGameStore> album;
  std::size_t combination = 0;
  int seeded = 0;  // games given to that combination so far
  // The grids given to seeded games so far, per map type and diagonal rule.
  std::map<std::pair<SudokuMapType, SudokuAdjType>, std::set<QByteArray>> grids;
  QPromise<void> promise;
};

QFuture<void> PuzzleQueueStore::seedAlbum(SavedGameStore& album) {
  qDebug().noquote() << "PuzzleQueueStore.seedAlbum: seeding album from queues";
  auto seeding = std::make_shared<_Seeding>();
  seeding->album = &album;
  seeding->promise.start();
  QFuture<void> seeded = seeding->promise.future();
  _seedNext(seeding);
  return seeded;
}

void PuzzleQueueStore::_seedNext(const std::shared_ptr<_Seeding>& seeding) {
  try {
    if (_seedOne(seeding)) return;
  } catch (...) {
    seeding->promise.setException(std::current_exception());
  }
  seeding->promise.finish();
}

bool PuzzleQueueStore::_seedOne(const std::shared_ptr<_Seeding>& seeding) {
  const auto& combinations = queueCombinations();
  for (; seeding->combination < combinations.size() && seeding->album; ++seeding->combination, seeding->seeded = 0) {
    const QueueCombination& c = combinations[seeding->combination];
    const auto& games = seeding->album->games();
    if (seeding->seeded == 0 && std::any_of(games.begin(), games.end(), [&](const SavedGameRef& g) {
          return g->mapType() == c.mapType && g->adjType() == c.adjType && g->difficulty() == c.difficulty;
        }))
      continue;
    std::set<QByteArray>& used = seeding->grids[{c.mapType, c.adjType}];
    while (seeding->seeded < kSeedsPerCombination) {
      const Queue& queue = entries(c.mapType, c.adjType, c.difficulty);
      const auto fresh = std::find_if(queue.begin(), queue.end(), [&](const PuzzleQueueEntry& e) {
        const QByteArray grid = _solutionGridOf(e);
        return grid.isEmpty() || !used.contains(grid);
      });
      if (fresh == queue.end()) break;
      const std::optional<PuzzleQueueEntry> entry =
          _dequeueAt(c.mapType, c.adjType, c.difficulty, static_cast<int>(fresh - queue.begin()));
      if (!entry) break;
      // A damaged entry would become an album game that cannot be opened.
      std::unique_ptr<PuzzleFFI> board;
      try {
        board = _boardOf(*entry);
      } catch (const std::logic_error& error) {
        _skipDamaged("puzzleBytes: " + QString::fromUtf8(error.what()));
        continue;
      }
      if (!_isColorMap(entry->colorMap)) {
        _skipDamaged(QStringLiteral("colorMap is not nine colours 0-3"));
        continue;
      }
      used.insert(_solutionGrid(*board));
      ++seeding->seeded;
      // The file is written off the UI thread; the next entry is taken once
      // the album holds this game, and none after a write that failed.
      seeding->album->addWhenWritten(
          _entryToSavedGame(*entry, *board), [self = QPointer(this), seeding](const std::optional<QString>& failure) {
            if (failure) {
              seeding->promise.setException(std::make_exception_ptr(std::runtime_error(failure->toStdString())));
              seeding->promise.finish();
            } else if (self) {
              self->_seedNext(seeding);
            } else {
              seeding->promise.finish();
            }
          });
      return true;
    }
  }
  return false;
}
