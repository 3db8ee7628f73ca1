// Album games for the storage and thumbnail tests: real byte images of the
// fixture boards, wrapped in saved games with fixed, readable fields.
#pragma once

#include <QDateTime>
#include <QUuid>

#include <csignal>
#include <sys/resource.h>

#include "app/models/saved_game.h"
#include "tests/app/support/app_fixtures.h"

namespace kivara::test {

inline QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The irregular fixture board with both diagonals, 27 cells open.
inline std::unique_ptr<PuzzleFFI> irregularXBoard() {
  return buildBoard(cluesOf(kIrregularXSolution, 3), kIrregularXSolution, SudokuMapType::irregular,
                    SudokuAdjType::xSudoku);
}

struct GameSpec {
  QString uuid = newUuid();
  QDateTime created = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250));
  SudokuDifficulty difficulty = SudokuDifficulty::moderate;
  SudokuMapType mapType = SudokuMapType::square;
  SudokuAdjType adjType = SudokuAdjType::normal;
  QByteArray bytes;  // empty: the square board of kSquarePuzzle
  std::vector<int> colorMap = {0, 1, 0, 1, 0, 1, 0, 1, 0};
  std::vector<UndoEntryRef> undoStack = {};
  std::vector<UndoEntryRef> redoStack = {};
  std::optional<PuzzleOriginInfo> origin = std::nullopt;
};

// A game whose codes are those of its enumeration values, as every producer
// but the file reader makes them.
inline SavedGameRef makeGame(GameSpec spec) {
  if (spec.bytes.isEmpty()) spec.bytes = squareBoard()->snapshotBytes();
  return std::make_shared<const SavedGame>(SavedGameFields{.uuid = spec.uuid,
                                                           .created = spec.created,
                                                           .difficulty = spec.difficulty,
                                                           .mapType = spec.mapType,
                                                           .adjType = spec.adjType,
                                                           .distance = 51,
                                                           .puzzleBytes = spec.bytes,
                                                           .colorMap = spec.colorMap,
                                                           .undoStack = spec.undoStack,
                                                           .redoStack = spec.redoStack,
                                                           .origin = spec.origin});
}

// A game that uses every field of the file: an irregular X board with one
// undo step and an origin, its times held as a file's are (the local clock's
// fields, in UTC; see localTimeFromJson). kGoldenGameText is its file, with
// "@B@" standing for the Base64 of the board's bytes.
inline SavedGameRef goldenGame() {
  const QByteArray bytes = irregularXBoard()->snapshotBytes();
  auto undo = std::make_shared<const UndoEntry>(UndoEntry{bytes, 40, SudokuMarker::pen, true, false});
  return std::make_shared<const SavedGame>(SavedGameFields{
      .uuid = "3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b",
      .created = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250), Qt::UTC),
      .difficulty = SudokuDifficulty::moderatelyHard,
      .mapType = SudokuMapType::irregular,
      .adjType = SudokuAdjType::xSudoku,
      .userHasWon = false,
      .distance = 27,
      .puzzleBytes = bytes,
      .colorMap = {2, 0, 1, 3, 0, 2, 1, 0, 3},
      .elapsedSeconds = 754,
      .digitAssistant = true,
      .checkAnswer = false,
      .undoStack = {undo},
      .redoStack = {},
      .origin = PuzzleOriginInfo{PuzzleOrigin::paste, "81-string", std::nullopt,
                                 QDateTime(QDate(2024, 3, 6), QTime(9, 0), Qt::UTC), "53..7"}});
}

inline const char* const kGoldenGameText =
    R"({"uuid":"3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b","created":"2024-03-05T14:07:09.250","difficulty":4,)"
    R"("mapType":1,"adjType":1,"userHasWon":false,"distance":27,"colorMap":[2,0,1,3,0,2,1,0,3],)"
    R"("puzzleBytes":"@B@","elapsedSeconds":754,"digitAssistant":true,"checkAnswer":false,)"
    R"("undoStack":[{"b":"@B@","s":40,"m":0,"d":true,"c":false}],"redoStack":[],)"
    R"("origin":{"kind":1,"importedAt":"2024-03-06T09:00:00.000","format":"81-string","rawPayload":"53..7"},)"
    R"("schemaVersion":2})";

inline QByteArray goldenGameFile() {
  return QByteArray(kGoldenGameText).replace("@B@", irregularXBoard()->snapshotBytes().toBase64());
}

// A game of `steps` undo entries and `redo` redo entries, each selecting a
// cell of its own, all written in as many bytes; the entries share one byte
// image, so a long history costs little memory.
inline SavedGameRef gameWithHistory(int steps, int redo = 0) {
  const QByteArray bytes = squareBoard()->snapshotBytes();
  std::vector<UndoEntryRef> undoStack, redoStack;
  for (int i = 0; i < steps + redo; ++i)
    (i < steps ? undoStack : redoStack)
        .push_back(std::make_shared<const UndoEntry>(UndoEntry{bytes, 10 + i % 70, SudokuMarker::pen, false, false}));
  return std::make_shared<const SavedGame>(SavedGameFields{.uuid = newUuid(),
                                                           .created = QDateTime(QDate(2024, 3, 5), QTime(14, 7)),
                                                           .distance = 51,
                                                           .puzzleBytes = bytes,
                                                           .colorMap = {0, 1, 0, 1, 0, 1, 0, 1, 0},
                                                           .undoStack = std::move(undoStack),
                                                           .redoStack = std::move(redoStack)});
}

// Lets no file of this process grow past `bytes`: a write beyond fails as on
// a full disk, part of the way through.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    const rlimit limited{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace kivara::test
