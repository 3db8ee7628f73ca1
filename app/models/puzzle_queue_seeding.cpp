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
#include <QUuid>

#include <algorithm>
#include <set>

#include "app/models/puzzle_queue_store.h"
#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_ffi.h"

namespace {

// Byte offsets in a cell record of the puzzle image.
constexpr int kGivenOffset = 44;
constexpr int kUserAnswerOffset = 52;
constexpr int kSmallestRecord = 56;  // up to the end of user_answer

constexpr int kSolutionOffset = 40;
constexpr int kSeedsPerCombination = 2;

// Why an entry cannot become an album game, checked as a new game from the
// queue is: the bridge must accept its image, and its colour map must be
// nine colours 0-3.
std::optional<QString> _entryProblem(const PuzzleQueueEntry& entry) {
  if (std::optional<QString> problem = puzzleBytesProblem(entry.puzzleBytes)) return "puzzleBytes: " + *problem;
  const std::vector<int>& colours = entry.colorMap;
  if (colours.size() != 9 || std::any_of(colours.begin(), colours.end(), [](int c) { return c < 0 || c > 3; }))
    return QStringLiteral("colorMap is not nine colours 0-3");
  return std::nullopt;
}

// A 32-bit field of the image is zero only when all four of its bytes are.
bool _fieldIsZero(const QByteArray& bytes, qsizetype offset) {
  return QByteArrayView(bytes).sliced(offset, 4) == QByteArrayView("\0\0\0\0", 4);
}

// The solution digits of an image, one byte a cell; empty when the image
// holds no whole solution (too short, or a cell without a digit 1-9).
QByteArray _solutionGrid(const QByteArray& bytes) {
  const qsizetype stride = bytes.size() / 81;
  if (stride < kSmallestRecord) return {};
  QByteArray grid(81, '\0');
  for (int i = 0; i < 81; ++i) {
    const QByteArrayView field = QByteArrayView(bytes).sliced(i * stride + kSolutionOffset, 4);
    const int digit = static_cast<unsigned char>(field[0]);  // little-endian int32 of 1-9
    if (digit < 1 || digit > 9 || field.sliced(1) != QByteArrayView("\0\0\0", 3)) return {};
    grid[i] = static_cast<char>(digit);
  }
  return grid;
}

}  // namespace

std::optional<QString> PuzzleQueueStore::seedAlbum(SavedGameStore& album) {
  qDebug().noquote() << "PuzzleQueueStore.seedAlbum: seeding album from queues";
  // The grids given to seeded games so far, per map type and diagonal rule.
  std::map<std::pair<SudokuMapType, SudokuAdjType>, std::set<QByteArray>> seededGrids;
  for (const QueueCombination& c : queueCombinations()) {
    const auto& games = album.games();
    if (std::any_of(games.begin(), games.end(), [&](const SavedGameRef& g) {
          return g->mapType() == c.mapType && g->adjType() == c.adjType && g->difficulty() == c.difficulty;
        }))
      continue;
    std::set<QByteArray>& used = seededGrids[{c.mapType, c.adjType}];
    for (int i = 0; i < kSeedsPerCombination;) {
      const Queue& queue = entries(c.mapType, c.adjType, c.difficulty);
      const auto fresh = std::find_if(queue.begin(), queue.end(), [&](const PuzzleQueueEntry& e) {
        const QByteArray grid = _solutionGrid(e.puzzleBytes);
        return grid.isEmpty() || !used.contains(grid);
      });
      if (fresh == queue.end()) break;
      const std::optional<PuzzleQueueEntry> entry =
          _dequeueAt(c.mapType, c.adjType, c.difficulty, static_cast<int>(fresh - queue.begin()));
      if (!entry) break;
      // A damaged entry would become an album game that cannot be opened.
      if (const std::optional<QString> problem = _entryProblem(*entry)) {
        qDebug().noquote() << "PuzzleQueueStore.seedAlbum: skipped a damaged queue entry:" << *problem;
        continue;
      }
      if (const QByteArray grid = _solutionGrid(entry->puzzleBytes); !grid.isEmpty()) used.insert(grid);
      if (auto error = album.save(_entryToSavedGame(*entry))) return error;
      ++i;
    }
  }
  return std::nullopt;
}

std::shared_ptr<const SavedGame> PuzzleQueueStore::_entryToSavedGame(const PuzzleQueueEntry& entry) {
  return std::make_shared<const SavedGame>(SavedGameFields{.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                           .created = QDateTime::currentDateTime(),
                                                           .difficulty = entry.difficulty,
                                                           .mapType = entry.mapType,
                                                           .adjType = entry.adjType,
                                                           .distance = _distanceFromBytes(entry.puzzleBytes),
                                                           .puzzleBytes = entry.puzzleBytes,
                                                           .colorMap = entry.colorMap});
}

// The cells with neither a given nor an answer; 81 for an image too short to
// hold 81 cell records.
int PuzzleQueueStore::_distanceFromBytes(const QByteArray& bytes) {
  const qsizetype stride = bytes.size() / 81;
  if (bytes.isEmpty() || stride < kSmallestRecord) return 81;
  int empty = 0;
  for (int i = 0; i < 81; ++i)
    if (_fieldIsZero(bytes, i * stride + kGivenOffset) && _fieldIsZero(bytes, i * stride + kUserAnswerOffset)) ++empty;
  return empty;
}
