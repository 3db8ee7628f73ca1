// The application's side of the engine's C functions: PuzzleFFI owns one
// puzzle handle and wraps every call made on it; free functions cover
// classification, recognition and the queue image. Every call runs
// synchronously on the calling thread; the buffers it passes live for that
// one call and are zero-filled.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/puzzle/puzzle_types.h"
#include "native/sudoku.h"

// One cell as the engine reports it.
struct CellData {
  int solution = 0;
  int given = 0;
  int candidates = 0;
  int userAnswer = 0;
  bool smallMode = false;
  int group = 0;
  int row = 0;
  int col = 0;
};

// The classifier's verdict on a clue grid.
struct PuzzleClassification {
  std::optional<SudokuDifficulty> difficulty;
  bool hasSolution = false;
  bool unique = false;
  bool solverCompleted = false;
  std::vector<int> techniques;  // 81 technique codes (-2 for givens and unsolved cells)
  std::vector<int> solution;    // 81 digits
  QString levelName;
  QString label;

  // Solved by the ladder to one unique solution without brute force.
  bool solvableWithoutGuessing() const;
};

// One puzzle of a harvest, built on the harvesting handle.
struct HarvestedPuzzle {
  int bucket = 0;  // difficulty index 0-9
  QByteArray puzzleBytes;
  std::vector<int> colorMap;  // 9 colours
};

// One record of the queue image; the codes are the engine's raw ints.
struct QueueImageGame {
  int adjacency = 0;
  std::vector<int> colorMap;
  int difficulty = 0;
  int mapType = 0;
  QByteArray puzzleBytes;
};

// A byte image that is not one play or generation could have produced.
class PuzzleBytesError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The engine's byte-image size, read once through sudoku_puzzle_byte_size.
int puzzleByteSize();

// Checks an image from outside (a file, a pasted game, an undo entry) before
// it reaches the engine: each record's row, column and diagonal marks, its
// ring offsets as the engine's set-up makes them for the image's own group
// map, nine groups of nine cells, and every value in its range. Returns the
// reason for a refusal, or none for an image the engine may load.
std::optional<QString> puzzleBytesProblem(const QByteArray& bytes);

class PuzzleFFI {
 public:
  // Owns a fresh handle.
  PuzzleFFI();
  // A view of a handle that another PuzzleFFI owns; its dispose frees nothing.
  static PuzzleFFI view(std::uintptr_t handleAddress);
  PuzzleFFI(PuzzleFFI&& other) noexcept;
  PuzzleFFI& operator=(PuzzleFFI&&) = delete;
  PuzzleFFI(const PuzzleFFI&) = delete;
  PuzzleFFI& operator=(const PuzzleFFI&) = delete;
  ~PuzzleFFI();

  SudokuHandle handle() const { return handle_; }
  std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(handle_); }
  bool ownsHandle() const { return ownsHandle_; }
  bool disposed() const { return disposed_; }

  CellData getCell(int cell) const;
  void setUserAnswer(int cell, int digit, int previous, bool autoEliminate);
  void toggleElimBit(int cell, int digit);
  bool toggleSmallMode(int cell);
  void digitAssistantAll();
  void digitAssistantUpdate();
  void digitAssistantHide();
  void restart();
  SudokuPuzzleState getState() const;
  int distance() const;
  std::vector<bool> maxedDigits() const;  // 10 entries; entry d: digit d stands nine times
  std::vector<int> getColorMap() const;
  bool areNeighbors(int a, int b) const;
  bool sameGroupRight(int cell) const;
  bool sameGroupBelow(int cell) const;
  QByteArray snapshotBytes() const;
  // Copies the first puzzleByteSize() bytes in. Throws std::out_of_range for
  // a shorter list and PuzzleBytesError for an image that fails the check;
  // the handle is unchanged in both cases.
  void restoreBytes(const QByteArray& bytes);
  void setupLoaded(SudokuMapType mapType, SudokuAdjType adjType);
  bool buildFromClues(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty,
                      const std::vector<int>& clues, const std::vector<int>& solution,
                      const std::vector<int>& groupMap, const std::vector<int>& colorMap);
  bool generate(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty);
  // Stops a generation or a classification running on the handle: the one
  // call made from another thread than the one using the handle. A handle
  // given to one worker is cancelled for good: the engine forgets a cancel
  // when the handle gets another puzzle, and a worker may set up its puzzle
  // after the cancel came, so classify() declines from then on.
  void cancel();
  std::optional<PuzzleClassification> classify(SudokuMapType mapType, SudokuAdjType adjType) const;
  // One harvest on this handle (the queue workers' settings); the puzzles in
  // ascending bucket order. The handle is left holding the last one.
  std::vector<HarvestedPuzzle> harvestInto(SudokuMapType mapType, SudokuAdjType adjType, std::uint32_t seed);
  void dispose();

 private:
  PuzzleFFI(SudokuHandle handle, bool owns) : handle_(handle), ownsHandle_(owns) {}

  SudokuHandle handle_;
  bool ownsHandle_;
  bool disposed_ = false;
  std::atomic<bool> cancelled_{false};
};

// A stored byte image (a saved game's, a queue entry's) on a handle of its
// own: restored through restoreBytes's check, which throws as it does, and
// set up with the image's map type and diagonal rule.
std::unique_ptr<PuzzleFFI> restoredBoard(const QByteArray& bytes, SudokuMapType mapType, SudokuAdjType adjType);

// Classifies 81 clues (0 = empty) on the given group map; none when the
// engine declines. Throws std::out_of_range for lists shorter than 81.
std::optional<PuzzleClassification> classifyClues(const std::vector<int>& clues, const std::vector<int>& groupMap,
                                                  SudokuMapType mapType, SudokuAdjType adjType);
std::optional<PuzzleClassification> classifyHandle(std::uintptr_t handleAddress, SudokuMapType mapType,
                                                   SudokuAdjType adjType);

// Reads the 81 digits of a grid picture (RGBA, 4 bytes a pixel, rows top to
// bottom); none when the picture is too small, shorter than its size says,
// or nothing was read.
std::optional<std::vector<int>> recognizeSudokuGridPixels(const QByteArray& rgba, int width, int height);

int sudokuDesiredQueueDepth(int mapCode, int adjCode, int difficultyCode);
// The engine's copy of a queue image, or null when the image is refused.
SudokuQueueHandle sudokuQueueLoad(const QByteArray& bytes);
int sudokuQueueGameCount(SudokuQueueHandle queue);
std::optional<QueueImageGame> sudokuQueueGetGame(SudokuQueueHandle queue, int index);
void sudokuQueueFree(SudokuQueueHandle queue);

void setGroupMapsDir(const QString& path);
