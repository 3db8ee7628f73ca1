// ctest-labels: tsan
// The bridge over the engine's C functions: byte images in and out (with the
// check of images from outside), cells, classification, harvests on several
// threads, the queue image and recognition.
#include "app/puzzle/puzzle_ffi.h"

#include <QFile>
#include <zlib.h>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "app/puzzle/engine_binding.h"
#include "tests/app/support/app_fixtures.h"

using namespace kivara::test;

namespace {

// Offsets inside one 64-byte cell record of the image.
constexpr int kGroup = 0, kNext = 20, kAnswer = 40, kGiven = 44, kMask = 48, kUserAnswer = 52, kSmall = 56,
              kReserved = 60;
// Byte offset of one field in a cell's record, with the 81 records back to back from offset 0, so
// a whole image is 81 × 64 = 5184 bytes; at(7, kMask) is 7 × 64 + 48 = 496.
int at(int cell, int field) { return cell * 64 + field; }

// A state only play produces: an answer kept under candidate display, and a
// given whose candidate mask lost its digit to a wrong answer's elimination.
QByteArray playedImage() {
  auto board = squareBoard();
  board->setUserAnswer(2, 4, 0, true);  // cell 2 is empty; 4 is its solution digit
  // Toggling after the answer is placed leaves the answer in place with the display flag byte at
  // 1, which the first restore test checks at at(2, kSmall).
  board->toggleSmallMode(2);
  // Cell 1 is a given 3; a wrong 3 in its row removes 3 from its mask.
  board->setUserAnswer(5, 3, 0, true);
  // The snapshot is taken after both moves, so one image carries both states that a freshly built
  // board would not have.
  return board->snapshotBytes();
}

// One row of the restore table: the name goes to SCOPED_TRACE, change turns the played image into
// the input, and refused says whether restoreBytes must throw PuzzleBytesError.
struct RestoreCase {
  const char* name;
  std::function<QByteArray(QByteArray)> change;
  bool refused;
};

// Only the first two rows are accepted; each other row alters one field of one record, e.g. "ring
// offset changed" writes at(10, kNext + 1) = 661, one byte into the next field, and "row of a
// record moved" writes offset 4, which lies between the named kGroup and kNext fields.
const RestoreCase kRestoreCases[] = {
    {"unchanged", [](QByteArray b) { return b; }, false},
    {"longer list uses the first 5184 bytes", [](QByteArray b) { return b + QByteArray(16, 'x'); }, false},
    {"ring offset changed", [](QByteArray b) { writeInt(b, at(10, kNext + 1), 2); return b; }, true},
    {"group of eight cells", [](QByteArray b) { writeInt(b, at(0, kGroup), 1); return b; }, true},
    {"group number 9", [](QByteArray b) { writeInt(b, at(80, kGroup), 9); return b; }, true},
    {"answer digit 10", [](QByteArray b) { writeInt(b, at(7, kUserAnswer), 10); return b; }, true},
    {"solution digit 0", [](QByteArray b) { writeInt(b, at(7, kAnswer), 0); return b; }, true},
    {"mask beyond 1022", [](QByteArray b) { writeInt(b, at(7, kMask), 1023); return b; }, true},
    {"given flag 2", [](QByteArray b) { writeInt(b, at(7, kGiven), 2); return b; }, true},
    {"display flag 2", [](QByteArray b) { b[at(7, kSmall)] = 2; return b; }, true},
    {"reserved word set", [](QByteArray b) { writeInt(b, at(7, kReserved), 1); return b; }, true},
    {"row of a record moved", [](QByteArray b) { writeInt(b, at(9, 4), 0); return b; }, true},
};

TEST(RestoreBytes, RefusesDamagedImagesAndLoadsEveryPlayedState) {
  const QByteArray played = playedImage();
  ASSERT_EQ(played.size(), 5184);
  ASSERT_EQ(readInt(played, at(2, kUserAnswer)), 4);
  ASSERT_EQ(played[at(2, kSmall)], 1);
  ASSERT_EQ(readInt(played, at(1, kGiven)), 1);
  // Bit d of a mask stands for digit d, so digit 3 is 1 << 3 = 8, and 1022 (bits 1 to 9) is the
  // largest mask the table accepts.
  ASSERT_EQ(readInt(played, at(1, kMask)) & (1 << 3), 0) << "the given lost its own digit";

  for (const RestoreCase& c : kRestoreCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh board, so an image refused in one case cannot affect the next.
    auto target = squareBoard();
    // Kept so a refusal can be checked to leave the handle byte for byte as it was.
    const QByteArray before = target->snapshotBytes();
    const QByteArray image = c.change(played);
    if (c.refused) {
      EXPECT_THROW(target->restoreBytes(image), PuzzleBytesError);
      EXPECT_EQ(target->snapshotBytes(), before) << "a refused image leaves the handle unchanged";
    } else {
      target->restoreBytes(image);
      // Even for the 5200-byte input, the re-snapshot after setupLoaded must equal the 5184-byte
      // played image exactly, with cell 2 still answered and in small mode.
      target->setupLoaded(SudokuMapType::square, SudokuAdjType::normal);
      EXPECT_EQ(target->snapshotBytes(), played);
      EXPECT_EQ(target->getCell(2).userAnswer, 4);
      EXPECT_TRUE(target->getCell(2).smallMode);
    }
  }
}

// 5183 is one byte short of 81 × 64, and this case expects std::out_of_range, not the
// PuzzleBytesError used for damaged content.
TEST(RestoreBytes, ShortImageIsARangeErrorBeforeTheEngine) {
  auto board = squareBoard();
  const QByteArray before = board->snapshotBytes();
  EXPECT_THROW(board->restoreBytes(before.left(5183)), std::out_of_range);
  EXPECT_EQ(board->snapshotBytes(), before);
}

TEST(RestoreBytes, IrregularAndXImagesRoundTrip) {
  auto board = buildBoard(cluesOf(kIrregularXSolution, 2), kIrregularXSolution, SudokuMapType::irregular,
                          SudokuAdjType::xSudoku);
  const QByteArray image = board->snapshotBytes();
  // puzzleBytesProblem gives nullopt for an image it finds nothing wrong with.
  EXPECT_EQ(puzzleBytesProblem(image), std::nullopt);
  PuzzleFFI copy;
  copy.restoreBytes(image);
  copy.setupLoaded(SudokuMapType::irregular, SudokuAdjType::xSudoku);
  for (int cell = 0; cell < 81; ++cell) {
    const CellData a = board->getCell(cell), b = copy.getCell(cell);
    EXPECT_EQ(a.group, b.group);
    EXPECT_EQ(a.candidates, b.candidates);
    EXPECT_EQ(a.solution, kIrregularXSolution[cell]);
  }
  // Cells 0 and 80 are r1c1 and r9c9, so only the X diagonal makes them neighbours; the square
  // normal board in the next test reports false for the same pair.
  EXPECT_TRUE(copy.areNeighbors(0, 80)) << "the main diagonal is a house on X boards";
}

TEST(PuzzleFFI, CellsStatesAndHouseQueries) {
  auto board = squareBoard();
  const CellData given = board->getCell(1);
  EXPECT_EQ(given.given, 1);
  EXPECT_EQ(given.solution, 3);
  EXPECT_EQ(given.row, 0);
  EXPECT_EQ(given.col, 1);
  EXPECT_EQ(board->getState(), SudokuPuzzleState::unfinished);
  EXPECT_EQ(board->distance(), 51);
  EXPECT_EQ(board->getCell(2).given, 0);
  // Cell 2 is r1c3 and its right neighbour r1c4 lies in the next box, and cell 18 is r3c1 above
  // r4c1 in box 4, hence the two false results.
  EXPECT_TRUE(board->sameGroupRight(0));
  EXPECT_FALSE(board->sameGroupRight(2));
  EXPECT_TRUE(board->sameGroupBelow(0));
  EXPECT_FALSE(board->sameGroupBelow(18));
  EXPECT_FALSE(board->areNeighbors(0, 80));
  // Square boxes alternate between colours 0 and 1 across the nine boxes.
  EXPECT_EQ(board->getColorMap(), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0}));

  // Only cell 2 holds a wrong digit, so the state is incorrect rather than unfinished; replacing
  // it with 4 makes it correct and the distance drops from 51 to 0.
  board->setUserAnswer(2, 1, 0, true);  // wrong: the solution is 4
  for (int cell = 3; cell < 81; ++cell)
    if (kSquarePuzzle[cell] == 0) board->setUserAnswer(cell, kSquareSolution[cell], 0, true);
  EXPECT_EQ(board->getState(), SudokuPuzzleState::incorrect);
  board->setUserAnswer(2, 4, 1, true);
  EXPECT_EQ(board->getState(), SudokuPuzzleState::correct);
  EXPECT_EQ(board->distance(), 0);
  // Ten entries indexed by digit; index 0 is never a digit and stays false, while on the full
  // board every digit 1 to 9 is reported.
  const std::vector<bool> maxed = board->maxedDigits();
  ASSERT_EQ(maxed.size(), 10u);
  EXPECT_FALSE(maxed[0]);
  for (int d = 1; d <= 9; ++d) EXPECT_TRUE(maxed[d]) << d;
}

// A view wraps the owner's address without owning it, so neither its dispose nor its scope end
// frees the handle; a second dispose on the owner must also pass without failing.
TEST(PuzzleFFI, DisposeFreesOnceAndViewsNeverFree) {
  auto owner = squareBoard();
  {
    PuzzleFFI view = PuzzleFFI::view(owner->address());
    EXPECT_FALSE(view.ownsHandle());
    EXPECT_EQ(view.getCell(1).solution, 3);
    view.dispose();
  }
  EXPECT_EQ(owner->getCell(1).solution, 3) << "the view left the handle alive";
  owner->dispose();
  owner->dispose();
  EXPECT_TRUE(owner->disposed());
}

// Each call has one list one entry short (80 instead of 81 clues, 8 instead of 9 in the last
// list), and both the build and classifyClues must throw std::out_of_range.
TEST(PuzzleFFI, ShortInputListsAreRangeErrors) {
  PuzzleFFI board;
  const std::vector<int> full(81, 0), shortList(80, 0);
  EXPECT_THROW(board.buildFromClues(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, shortList,
                                    full, full, std::vector<int>(9)),
               std::out_of_range);
  EXPECT_THROW(board.buildFromClues(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, full, full,
                                    full, std::vector<int>(8)),
               std::out_of_range);
  EXPECT_THROW(classifyClues(shortList, full, SudokuMapType::square, SudokuAdjType::normal), std::out_of_range);
}

// The full clue list gives a unique verdict with solution, 81 technique entries and a level name;
// 18 clues, the first two rows of the solution, leave several solutions and no difficulty;
// classifying the built handle must agree on difficulty.
TEST(Classification, VerdictsThroughTheBridge) {
  const std::vector<int> groups = toVector(square_groups());
  const auto unique = classifyClues(toVector(kSquarePuzzle), groups, SudokuMapType::square,
                                    SudokuAdjType::normal);
  ASSERT_TRUE(unique.has_value());
  EXPECT_TRUE(unique->hasSolution);
  EXPECT_TRUE(unique->unique);
  EXPECT_TRUE(unique->solverCompleted);
  EXPECT_TRUE(unique->difficulty.has_value());
  EXPECT_EQ(unique->solution, toVector(kSquareSolution));
  EXPECT_EQ(unique->techniques.size(), 81u);
  EXPECT_TRUE(unique->solvableWithoutGuessing());
  EXPECT_FALSE(unique->levelName.isEmpty());

  // Two clue rows leave many solutions.
  std::vector<int> sparse(81, 0);
  for (int i = 0; i < 18; ++i) sparse[i] = kSquareSolution[i];
  const auto several = classifyClues(sparse, groups, SudokuMapType::square, SudokuAdjType::normal);
  ASSERT_TRUE(several.has_value());
  EXPECT_TRUE(several->hasSolution);
  EXPECT_FALSE(several->unique);
  EXPECT_FALSE(several->difficulty.has_value());
  EXPECT_FALSE(several->solvableWithoutGuessing());

  auto board = squareBoard();
  const auto fromHandle = board->classify(SudokuMapType::square, SudokuAdjType::normal);
  ASSERT_TRUE(fromHandle.has_value());
  EXPECT_EQ(fromHandle->difficulty, unique->difficulty);
}

// solvableWithoutGuessing needs the solver completed and the puzzle unique, and it turns false on
// either one cell recorded as technique 27 or the level name "bruteforce", even when all
// techniques are otherwise ordinary.
TEST(Classification, BruteForceCellRulesOutGuessFreeSolving) {
  PuzzleClassification c;
  c.solverCompleted = true;
  c.unique = true;
  c.levelName = "hell";
  c.techniques.assign(81, -2);
  EXPECT_TRUE(c.solvableWithoutGuessing());
  c.techniques[40] = 27;
  EXPECT_FALSE(c.solvableWithoutGuessing());
  c.techniques[40] = 3;
  c.levelName = "bruteforce";
  EXPECT_FALSE(c.solvableWithoutGuessing());
}

// Each thread owns its own PuzzleFFI and writes only its own Run through the reference capture,
// and both threads are joined before any result is read, so the runs share no written state.
TEST(Harvest, TwoThreadsEachReadTheirOwnHarvest) {
  struct Run {
    SudokuMapType map;
    std::vector<HarvestedPuzzle> puzzles;
  };
  Run runs[2] = {{SudokuMapType::square, {}}, {SudokuMapType::irregular, {}}};
  std::thread threads[2];
  for (int t = 0; t < 2; ++t)
    threads[t] = std::thread([&run = runs[t], t] {
      PuzzleFFI board;
      // A harvest whose solution grid misses its 2.5 s deadline (a slow,
      // sanitized build) gives nothing; the next seed tries again.
      for (std::uint32_t seed = 1000u + t; run.puzzles.empty() && seed < 1000u + t + 10; seed += 2)
        run.puzzles = board.harvestInto(run.map, SudokuAdjType::normal, seed);
    });
  for (auto& t : threads) t.join();
  for (const Run& run : runs) {
    ASSERT_FALSE(run.puzzles.empty());
    int lastBucket = -1;
    for (const HarvestedPuzzle& p : run.puzzles) {
      // Buckets must rise strictly, and each restored image reclassified must be unique with the
      // difficulty whose enum value equals its bucket.
      EXPECT_GT(p.bucket, lastBucket) << "ascending buckets";
      lastBucket = p.bucket;
      ASSERT_EQ(p.puzzleBytes.size(), 5184);
      EXPECT_EQ(p.colorMap.size(), 9u);
      PuzzleFFI copy;
      copy.restoreBytes(p.puzzleBytes);
      copy.setupLoaded(run.map, SudokuAdjType::normal);
      const auto verdict = copy.classify(run.map, SudokuAdjType::normal);
      ASSERT_TRUE(verdict.has_value());
      EXPECT_TRUE(verdict->unique);
      EXPECT_EQ(verdict->difficulty, static_cast<SudokuDifficulty>(p.bucket));
      // Square boards tint their boxes in two colours, irregular ones in up to four.
      for (int colour : p.colorMap) EXPECT_TRUE(colour >= 0 && colour <= 3);
    }
  }
}

TEST(QueueImage, StockRecordsThroughTheBridge) {
  QFile file(KIVARA_SOURCE_DIR "/assets/queues/queues.z");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray compressed = file.readAll();
  // An 8 MiB output buffer, cut back to the decompressed length; uncompress returns something
  // other than Z_OK if the data does not fit, so the assertion also checks the buffer was large
  // enough.
  QByteArray image(8 << 20, '\0');
  uLongf length = image.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(image.data()), &length,
                       reinterpret_cast<const Bytef*>(compressed.constData()), compressed.size()),
            Z_OK);
  image.truncate(static_cast<int>(length));

  // A 12-byte prefix must give a null handle, while the full image must load.
  EXPECT_EQ(sudokuQueueLoad(image.left(12)), nullptr) << "a truncated image is refused";
  SudokuQueueHandle queue = sudokuQueueLoad(image);
  ASSERT_NE(queue, nullptr);
  const int count = sudokuQueueGameCount(queue);
  EXPECT_GE(count, 80);
  // Only the first and last game are read; index count, one past the end, must give nullopt.
  for (int index : {0, count - 1}) {
    const auto game = sudokuQueueGetGame(queue, index);
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(game->puzzleBytes.size(), 5184);
    EXPECT_EQ(game->colorMap.size(), 9u);
    EXPECT_TRUE(game->difficulty >= 0 && game->difficulty <= 9);
    PuzzleFFI board;
    board.restoreBytes(game->puzzleBytes);
    board.setupLoaded(mapTypeFromCode(game->mapType), adjTypeFromCode(game->adjacency));
    EXPECT_GT(board.distance(), 0);
  }
  EXPECT_EQ(sudokuQueueGetGame(queue, count), std::nullopt);
  sudokuQueueFree(queue);
  // The handle is freed before the depth checks, which call no queue function.
  EXPECT_EQ(sudokuDesiredQueueDepth(1, 0, 9), 12);
  EXPECT_EQ(sudokuDesiredQueueDepth(-1, 0, 0), 3);
}

TEST(Recognition, TooSmallOrShortPicturesGiveNone) {
  // A width of 26 pixels, a buffer one byte short of width × height × 4, and an all-white picture
  // each give nullopt.
  EXPECT_EQ(recognizeSudokuGridPixels(QByteArray(26 * 300 * 4, '\xff'), 26, 300), std::nullopt);
  EXPECT_EQ(recognizeSudokuGridPixels(QByteArray(300 * 300 * 4 - 1, '\xff'), 300, 300), std::nullopt);
  // A white picture reads no digit.
  EXPECT_EQ(recognizeSudokuGridPixels(QByteArray(300 * 300 * 4, '\xff'), 300, 300), std::nullopt);
}

TEST(EngineBinding, EveryBoundNameResolvesAndMissingNamesAreNamed) {
  int count = 0;
  const char* const* names = engine::boundFunctionNames(&count);
  // The binding lists 38 names, all resolved (missingFunctions is empty), and none of them is
  // sudoku_candidate_state_handle.
  EXPECT_EQ(count, 38);
  EXPECT_EQ(engine::missingFunctions(), "");
  for (int i = 0; i < count; ++i) EXPECT_STRNE(names[i], "sudoku_candidate_state_handle");
  // An unknown name must throw EngineLookupError carrying the name both in functionName and in the
  // what() text.
  try {
    engine::lookUpSymbol("sudoku_no_such_function");
    FAIL() << "a missing name must raise";
  } catch (const EngineLookupError& error) {
    EXPECT_EQ(error.functionName(), "sudoku_no_such_function");
    EXPECT_NE(std::string(error.what()).find("sudoku_no_such_function"), std::string::npos);
  }
}

}  // namespace
