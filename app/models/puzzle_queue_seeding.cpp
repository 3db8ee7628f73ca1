// Seeding the album from the queues, so that a first start shows games in
// every slot: each combination without an album game gets up to two.
//
// One harvest makes the puzzles of several levels from one solution grid,
// so the queues of one board kind hold the same grid with more or fewer
// clues. The seeded games of a board kind each come from a grid of their
// own: a queue gives the first entry whose grid no seeded game of its kind
// has yet, and entries passed over stay queued.
//
// Every entry is chosen at once, on the UI thread, and their games go to the
// album store as one batch: the store counts them from then on, so the home
// screen shows the seeded counts at once, while the files are written off the
// UI thread with one sync for them all. An entry whose game could not be
// written goes back to the front of its queue: a failed write costs no
// puzzle.
#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QPromise>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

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

// The seeding's batch: the entries taken, the game made of each, and the
// queues they came from (damaged entries passed over included).
struct PuzzleQueueStore::_Seeding {
  std::vector<PuzzleQueueEntry> entries;
  std::vector<SavedGameRef> games;
  std::vector<QueueCombination> taken;
  QPromise<void> promise;
};

QFuture<void> PuzzleQueueStore::seedAlbum(SavedGameStore& album) {
  qDebug().noquote() << "PuzzleQueueStore.seedAlbum: seeding album from queues";
  auto seeding = std::make_shared<_Seeding>();
  seeding->promise.start();
  QFuture<void> seeded = seeding->promise.future();
  try {
    _chooseSeeds(album, *seeding);
  } catch (...) {
    _putBack(seeding->entries);
    _queuesChanged(seeding->taken);
    seeding->promise.setException(std::current_exception());
    seeding->promise.finish();
    return seeded;
  }
  // Each queue is written once for all the entries it gave, and the games'
  // files only after that: a crash in between costs the puzzles taken, but
  // never leaves a puzzle both in the album and in its queue, where it would
  // come back as a new game.
  QFuture<void> queuesWritten = _queuesChanged(seeding->taken);
  if (seeding->games.empty()) {
    seeding->promise.finish();
    return seeded;
  }
  album.addAllWhenWritten(
      seeding->games,
      [self = QPointer(this), seeding](const std::vector<std::optional<QString>>& failures) {
        std::vector<PuzzleQueueEntry> unwritten;
        std::optional<QString> first;
        for (std::size_t i = 0; i < failures.size(); ++i) {
          if (!failures[i]) continue;
          if (!first) first = failures[i];
          unwritten.push_back(seeding->entries[i]);
        }
        if (self) self->_queuesChanged(self->_putBack(unwritten));
        if (first) seeding->promise.setException(std::make_exception_ptr(std::runtime_error(first->toStdString())));
        seeding->promise.finish();
      },
      queuesWritten);
  return seeded;
}

void PuzzleQueueStore::_chooseSeeds(const SavedGameStore& album, _Seeding& seeding) {
  // The grids given to seeded games so far, per map type and diagonal rule.
  std::map<std::pair<SudokuMapType, SudokuAdjType>, std::set<QByteArray>> grids;
  const auto& games = album.games();
  for (const QueueCombination& c : queueCombinations()) {
    if (std::any_of(games.begin(), games.end(), [&](const SavedGameRef& g) {
          return g->mapType() == c.mapType && g->adjType() == c.adjType && g->difficulty() == c.difficulty;
        }))
      continue;
    std::set<QByteArray>& used = grids[{c.mapType, c.adjType}];
    for (int seeded = 0; seeded < kSeedsPerCombination;) {
      const Queue& queue = entries(c.mapType, c.adjType, c.difficulty);
      const auto fresh = std::find_if(queue.begin(), queue.end(), [&](const PuzzleQueueEntry& e) {
        const QByteArray grid = _solutionGridOf(e);
        return grid.isEmpty() || !used.contains(grid);
      });
      if (fresh == queue.end()) break;
      std::optional<PuzzleQueueEntry> entry =
          _takeAt(c.mapType, c.adjType, c.difficulty, static_cast<int>(fresh - queue.begin()));
      if (!entry) break;
      if (seeding.taken.empty() || queueKey(seeding.taken.back()) != queueKey(c)) seeding.taken.push_back(c);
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
      ++seeded;
      seeding.games.push_back(_entryToSavedGame(*entry, *board));
      seeding.entries.push_back(std::move(*entry));
    }
  }
}

// Each entry goes back to the front of its queue, those of one queue in the
// order they were taken.
std::vector<QueueCombination> PuzzleQueueStore::_putBack(const std::vector<PuzzleQueueEntry>& taken) {
  std::vector<QueueCombination> changedQueues;
  for (auto entry = taken.rbegin(); entry != taken.rend(); ++entry) {
    Queue& queue = queues_[_key(entry->mapType, entry->adjType, entry->difficulty)];
    queue.insert(queue.begin(), *entry);
    const QueueCombination c{entry->mapType, entry->adjType, entry->difficulty};
    if (std::none_of(changedQueues.begin(), changedQueues.end(),
                     [&](const QueueCombination& q) { return queueKey(q) == queueKey(c); }))
      changedQueues.push_back(c);
  }
  return changedQueues;
}
