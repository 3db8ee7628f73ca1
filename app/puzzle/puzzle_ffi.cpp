/*
 * The C++ side of the bridge to the native sudoku engine. PuzzleFFI wraps one engine handle,
 * either owned or a view, fetches each engine entry point through the binding and calls it, and
 * turns the engine's records into CellData and PuzzleClassification. Byte images are checked field
 * by field against the 64-byte cell layout and the house links before the engine takes them.
 * restoredBoard chains a fresh handle, restoreBytes and setupLoaded in that order. Free functions
 * classify clues or a handle, recognise a grid in pixels and read the puzzle queue; the cancel
 * flag is kept here as well as in the engine, so a classify started after a cancel returns none.
 */
#include "app/puzzle/puzzle_ffi.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

#include "app/puzzle/engine_binding.h"

namespace {

// Throws out_of_range naming the list when it holds fewer than n entries; a longer list passes,
// and the callers copy only its first n entries.
void _requireLength(const std::vector<int>& list, std::size_t n, const char* what) {
  if (list.size() < n)
    throw std::out_of_range(std::string(what) + ": " + std::to_string(list.size()) + " entries, " +
                            std::to_string(n) + " needed");
}

// Takes bytes up to the first 0 byte or maxLength bytes and decodes UTF-8;
// bytes that are not UTF-8 raise an error.
QString _readCString(const char* field, int maxLength) {
  // strnlen stops at the first 0 byte or at maxLength, so a field filled to its end without a
  // terminator is still read within bounds; "bruteforce" followed by a 0 gives length 10.
  const int length = static_cast<int>(strnlen(field, maxLength));
  // A stateless decoder decodes each call on its own, so hasError afterwards reports any invalid
  // sequence in this field alone.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(QByteArrayView(field, length));
  if (decoder.hasError()) throw std::runtime_error("classifier text is not valid UTF-8");
  return text;
}

PuzzleClassification _classificationFromNative(const _SudokuClassifyResultNative& record) {
  PuzzleClassification result;
  // A level code outside 0 to kDifficultyCount - 1 leaves the classification's default difficulty
  // in place.
  if (record.level_code >= 0 && record.level_code < kDifficultyCount)
    result.difficulty = static_cast<SudokuDifficulty>(record.level_code);
  result.hasSolution = record.has_solution != 0;
  result.unique = record.unique != 0;
  result.solverCompleted = record.solved != 0;
  // Both arrays are copied whole, so the vectors always have the native arrays' lengths, however
  // much of them the solver filled.
  result.techniques.assign(std::begin(record.technique_codes), std::end(record.technique_codes));
  result.solution.assign(std::begin(record.digits), std::end(record.digits));
  result.levelName = _readCString(record.level_name, sizeof record.level_name);
  result.label = _readCString(record.description, sizeof record.description);
  return result;
}

// One cell record of the byte image, read field by field (little-endian,
// as the engine writes it).
struct _ImageCell {
  // next holds the five house links in the order the check below uses: group, row step, column
  // step, main diagonal, anti-diagonal.
  std::int32_t group, row, col, diag, anti_diag;
  std::int32_t next[5];
  std::int32_t answer, given;
  std::uint32_t elim_bits;
  std::int32_t user_answer;
  std::uint8_t small;
  std::uint8_t padding[3];
  std::int32_t reserved;
};
// The asserts pin the layout to 64 bytes a cell (81 cells make 5184 bytes), so the memcpy below
// lays the image over the array unchanged, reading each field in host byte order.
static_assert(sizeof(_ImageCell) == 64);
static_assert(offsetof(_ImageCell, answer) == 40);
static_assert(offsetof(_ImageCell, small) == 56);
static_assert(offsetof(_ImageCell, reserved) == 60);

// 1022 has bits 1 to 9 set: bit d stands for candidate d, and bit 0 is never used.
constexpr std::uint32_t kAllCandidates = 1022;

}  // namespace

// A puzzle fails if the solver stopped, the solution is not unique, the level is named
// "bruteforce", or any technique code equals 27.
bool PuzzleClassification::solvableWithoutGuessing() const {
  return solverCompleted && unique && levelName != "bruteforce" &&
         std::find(techniques.begin(), techniques.end(), 27) == techniques.end();
}

int puzzleByteSize() {
  // The function-local static asks the engine once, on the first call; C++ makes that
  // initialisation thread-safe.
  static const int size = engine::sudoku_puzzle_byte_size()();
  return size;
}

std::optional<QString> puzzleBytesProblem(const QByteArray& bytes) {
  // Only the first 5184 bytes are examined; a longer image passes the size test.
  if (bytes.size() < 81 * 64) return QString("the image holds %1 bytes, 5184 needed").arg(bytes.size());
  std::array<_ImageCell, 81> cells;
  std::memcpy(cells.data(), bytes.constData(), sizeof cells);

  // Counts the cells of each group; every group must end with exactly 9.
  std::array<int, 9> groupSize{};
  for (int i = 0; i < 81; ++i) {
    const _ImageCell& c = cells[i];
    const int row = i / 9, col = i % 9;
    auto refuse = [i](const char* what) { return QString("cell %1: %2").arg(i).arg(what); };
    // Cell i must sit at row i / 9 and column i % 9, so cell 40 is row 4, column 4.
    if (c.row != row || c.col != col) return refuse("row or column does not match its position");
    // The diagonal marks are 0 on their line and -1 elsewhere; cell 8 (row 0, column 8) must have
    // diag -1 and anti_diag 0.
    if (c.diag != (row == col ? 0 : -1) || c.anti_diag != (row + col == 8 ? 0 : -1))
      return refuse("wrong diagonal mark");
    // Checked before the increment, so groupSize is never indexed out of range.
    if (c.group < 0 || c.group > 8) return refuse("group outside 0-8");
    ++groupSize[c.group];
    if (c.answer < 1 || c.answer > 9) return refuse("solution digit outside 1-9");
    if (c.given != 0 && c.given != 1) return refuse("given flag not 0 or 1");
    if ((c.elim_bits & ~kAllCandidates) != 0) return refuse("candidate mask outside 1022");
    if (c.user_answer < 0 || c.user_answer > 9) return refuse("answer outside 0-9");
    if (c.small > 1) return refuse("candidate display flag not 0 or 1");
    if (c.padding[0] != 0 || c.padding[1] != 0 || c.padding[2] != 0 || c.reserved != 0)
      return refuse("reserved bytes not 0");
  }
  // Runs after every cell has passed, so the group counts are complete.
  for (int g = 0; g < 9; ++g)
    if (groupSize[g] != 9) return QString("group %1 has %2 cells, 9 needed").arg(g).arg(groupSize[g]);

  // Ring offsets exactly as the engine's set-up derives them.
  for (int i = 0; i < 81; ++i) {
    const _ImageCell& c = cells[i];
    const int row = i / 9, col = i % 9;
    // The group link is the offset to the next cell of the same group; the last cell wraps to the
    // group's first. With boxes, cell 20 closes group 0 and links back to cell 0 with -20.
    int groupNext = 0;
    for (int j = i + 1; j < 81 && groupNext == 0; ++j)
      if (cells[j].group == c.group) groupNext = j - i;
    if (groupNext == 0) {
      int first = 0;
      while (cells[first].group != c.group) ++first;
      groupNext = first - i;
    }
    // The other links form rings in the same way: +1 along the row (-8 from column 8), +9 down the
    // column (-72 from row 8), +10 on the main diagonal (-80 at cell 80), +8 on the anti-diagonal
    // (-64 at cell 72), and 0 off a diagonal.
    const int want[5] = {
        groupNext,
        col < 8 ? 1 : -8,
        row < 8 ? 9 : -72,
        row == col ? (row < 8 ? 10 : -80) : 0,
        row + col == 8 ? (row < 8 ? 8 : -64) : 0,
    };
    for (int dim = 0; dim < 5; ++dim)
      if (c.next[dim] != want[dim]) return QString("cell %1: house link %2 is not the board's").arg(i).arg(dim);
  }
  return std::nullopt;
}

// Creates a new engine handle that this object owns and frees.
PuzzleFFI::PuzzleFFI() : PuzzleFFI(engine::sudoku_new()(), true) {}

// A view wraps an existing handle without owning it; dispose, and therefore the destructor, leave
// that handle alone.
PuzzleFFI PuzzleFFI::view(std::uintptr_t handleAddress) {
  return PuzzleFFI(reinterpret_cast<SudokuHandle>(handleAddress), false);
}

// The source gives up ownership and is marked disposed, so its destructor frees nothing; the
// cancel flag's current value is carried over.
PuzzleFFI::PuzzleFFI(PuzzleFFI&& other) noexcept
    : handle_(other.handle_), ownsHandle_(other.ownsHandle_), disposed_(other.disposed_),
      cancelled_(other.cancelled_.load()) {
  other.ownsHandle_ = false;
  other.disposed_ = true;
}

PuzzleFFI::~PuzzleFFI() { dispose(); }

CellData PuzzleFFI::getCell(int cell) const {
  _SudokuCellNative record{};
  engine::sudoku_get_cell()(handle_, cell, &record);
  return CellData{record.answer, record.given, record.elim_bits, record.user_answer,
                  record.small != 0, record.group, record.row, record.col};
}

void PuzzleFFI::setUserAnswer(int cell, int digit, int previous, bool autoEliminate) {
  engine::sudoku_set_user_answer()(handle_, cell, digit, previous, autoEliminate ? 1 : 0);
}

void PuzzleFFI::toggleElimBit(int cell, int digit) { engine::sudoku_toggle_elim_bit()(handle_, cell, digit); }

bool PuzzleFFI::toggleSmallMode(int cell) { return engine::sudoku_toggle_small_mode()(handle_, cell) != 0; }

void PuzzleFFI::digitAssistantAll() { engine::sudoku_digit_assistant_all()(handle_); }
void PuzzleFFI::digitAssistantUpdate() { engine::sudoku_digit_assistant_update()(handle_); }
void PuzzleFFI::digitAssistantHide() { engine::sudoku_digit_assistant_hide()(handle_); }
void PuzzleFFI::restart() { engine::sudoku_restart()(handle_); }

SudokuPuzzleState PuzzleFFI::getState() const {
  std::int32_t counts[10] = {};
  // The per-digit counts are filled but not used; the state is clamped to 0-2, so an out-of-range
  // code maps to the nearest state.
  const int state = engine::sudoku_get_state()(handle_, counts);
  return static_cast<SudokuPuzzleState>(std::clamp(state, 0, 2));
}

int PuzzleFFI::distance() const { return engine::sudoku_distance()(handle_); }

std::vector<bool> PuzzleFFI::maxedDigits() const {
  std::int32_t out[10] = {};
  engine::sudoku_maxed_digits()(handle_, out);
  std::vector<bool> maxed(10);
  for (int d = 0; d < 10; ++d) maxed[d] = out[d] != 0;
  return maxed;
}

std::vector<int> PuzzleFFI::getColorMap() const {
  std::int32_t out[9] = {};
  engine::sudoku_get_color_map()(handle_, out);
  return std::vector<int>(std::begin(out), std::end(out));
}

// Only an exact 1 counts as true here, unlike toggleSmallMode, where any nonzero result does.
bool PuzzleFFI::areNeighbors(int a, int b) const { return engine::sudoku_are_neighbors()(handle_, a, b) == 1; }
bool PuzzleFFI::sameGroupRight(int cell) const { return engine::sudoku_same_group_right()(handle_, cell) == 1; }
bool PuzzleFFI::sameGroupBelow(int cell) const { return engine::sudoku_same_group_below()(handle_, cell) == 1; }

QByteArray PuzzleFFI::snapshotBytes() const {
  // The buffer is sized by the engine's own byte size and zero-filled before the engine writes it.
  QByteArray bytes(puzzleByteSize(), '\0');
  engine::sudoku_get_puzzle_bytes()(handle_, reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

void PuzzleFFI::restoreBytes(const QByteArray& bytes) {
  const int size = puzzleByteSize();
  // Bytes beyond the image size are ignored. A short image throws out_of_range, and a refused one
  // throws PuzzleBytesError naming the first problem; in both cases the engine never receives the
  // bytes, so the handle keeps its board.
  if (bytes.size() < size)
    throw std::out_of_range("puzzle image of " + std::to_string(bytes.size()) + " bytes, " +
                            std::to_string(size) + " needed");
  const QByteArray image = bytes.left(size);
  if (auto problem = puzzleBytesProblem(image))
    throw PuzzleBytesError("puzzle image refused: " + problem->toStdString());
  engine::sudoku_set_puzzle_bytes()(handle_, reinterpret_cast<const std::uint8_t*>(image.constData()));
}

void PuzzleFFI::setupLoaded(SudokuMapType mapType, SudokuAdjType adjType) {
  engine::sudoku_setup_loaded()(handle_, code(mapType), code(adjType));
}

// The image is restored before the set-up with map type and diagonal rule; if restoreBytes throws,
// the unique_ptr frees the new handle.
std::unique_ptr<PuzzleFFI> restoredBoard(const QByteArray& bytes, SudokuMapType mapType, SudokuAdjType adjType) {
  auto board = std::make_unique<PuzzleFFI>();
  board->restoreBytes(bytes);
  board->setupLoaded(mapType, adjType);
  return board;
}

bool PuzzleFFI::buildFromClues(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty,
                               const std::vector<int>& clues, const std::vector<int>& solution,
                               const std::vector<int>& groupMap, const std::vector<int>& colorMap) {
  // The lengths are checked first, so every copy_n below reads within its vector.
  _requireLength(clues, 81, "clues");
  _requireLength(solution, 81, "solution");
  _requireLength(groupMap, 81, "group map");
  _requireLength(colorMap, 9, "colour map");
  std::int32_t c[81], s[81], g[81], colours[9];
  std::copy_n(clues.begin(), 81, c);
  std::copy_n(solution.begin(), 81, s);
  std::copy_n(groupMap.begin(), 81, g);
  std::copy_n(colorMap.begin(), 9, colours);
  return engine::sudoku_build_from_clues()(handle_, code(mapType), code(adjType), code(difficulty), c, s, g,
                                           colours) == 1;
}

bool PuzzleFFI::generate(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty) {
  return engine::sudoku_generate()(handle_, code(mapType), code(adjType), code(difficulty), 1) == 1;
}

void PuzzleFFI::cancel() {
  // The flag is set before the engine is told, so a classify that starts later still returns none
  // even after the engine's own flag has been cleared.
  cancelled_ = true;
  engine::sudoku_cancel()(handle_);
}

std::optional<PuzzleClassification> PuzzleFFI::classify(SudokuMapType mapType, SudokuAdjType adjType) const {
  // Checked after the worker set up its puzzle, which cleared the engine's
  // flag: a cancel from before is seen here, one from after by the engine.
  if (cancelled_) return std::nullopt;
  return classifyHandle(address(), mapType, adjType);
}

std::vector<HarvestedPuzzle> PuzzleFFI::harvestInto(SudokuMapType mapType, SudokuAdjType adjType,
                                                    std::uint32_t seed) {
  // A set bit b in the returned mask means difficulty bucket b was harvested; 0 means nothing was.
  const int mask = engine::sudoku_generate_harvest()(handle_, code(mapType), code(adjType), 200000, 2500, seed);
  if (mask == 0) return {};
  std::int32_t solution[81] = {}, groups[81] = {}, colours[9] = {};
  // The solution, group map and colour map are read once and shared by every bucket's puzzle.
  engine::sudoku_harvest_solution()(solution);
  engine::sudoku_harvest_groupmap()(groups);
  engine::sudoku_harvest_colormap()(colours);
  std::vector<HarvestedPuzzle> puzzles;
  // Each set bit rebuilds the puzzle on this handle from that bucket's clues and snapshots it;
  // mask 0b101 yields buckets 0 and 2, and the handle ends holding the last puzzle built. A
  // negative clue fetch skips its bucket.
  for (int bucket = 0; bucket < kDifficultyCount; ++bucket) {
    if ((mask & (1 << bucket)) == 0) continue;
    std::int32_t clues[81] = {};
    if (engine::sudoku_harvest_clues()(bucket, clues) < 0) continue;
    engine::sudoku_build_from_clues()(handle_, code(mapType), code(adjType), bucket, clues, solution, groups,
                                      colours);
    puzzles.push_back(HarvestedPuzzle{bucket, snapshotBytes(), getColorMap()});
  }
  return puzzles;
}

void PuzzleFFI::dispose() {
  // Returns at once for a view and after the first free, so an explicit dispose followed by the
  // destructor frees the handle only once.
  if (disposed_ || !ownsHandle_) return;
  engine::sudoku_free()(handle_);
  disposed_ = true;
}

std::optional<PuzzleClassification> classifyClues(const std::vector<int>& clues, const std::vector<int>& groupMap,
                                                  SudokuMapType mapType, SudokuAdjType adjType) {
  _requireLength(clues, 81, "clues");
  _requireLength(groupMap, 81, "group map");
  std::int32_t c[81], g[81];
  std::copy_n(clues.begin(), 81, c);
  std::copy_n(groupMap.begin(), 81, g);
  _SudokuClassifyResultNative record{};
  // A 0 result from the engine means no classification.
  if (engine::sudoku_classify_clues()(c, g, code(mapType), code(adjType), &record) == 0) return std::nullopt;
  return _classificationFromNative(record);
}

std::optional<PuzzleClassification> classifyHandle(std::uintptr_t handleAddress, SudokuMapType mapType,
                                                   SudokuAdjType adjType) {
  _SudokuClassifyResultNative record{};
  if (engine::sudoku_classify_handle()(reinterpret_cast<SudokuHandle>(handleAddress), code(mapType), code(adjType),
                                       &record) == 0)
    return std::nullopt;
  return _classificationFromNative(record);
}

std::optional<std::vector<int>> recognizeSudokuGridPixels(const QByteArray& rgba, int width, int height) {
  if (width < 27 || height < 27) return std::nullopt;
  // The engine reads width x height x 4 bytes; a shorter picture is refused.
  if (static_cast<std::int64_t>(rgba.size()) < static_cast<std::int64_t>(width) * height * 4) return std::nullopt;
  std::int32_t digits[81] = {};
  if (engine::sudoku_ocr_recognize()(reinterpret_cast<const std::uint8_t*>(rgba.constData()), width, height, 4,
                                     digits) == 0)
    return std::nullopt;
  std::vector<int> result(std::begin(digits), std::end(digits));
  // A grid in which nothing was recognised comes back all zeros and is reported as none.
  if (std::all_of(result.begin(), result.end(), [](int d) { return d == 0; })) return std::nullopt;
  return result;
}

int sudokuDesiredQueueDepth(int mapCode, int adjCode, int difficultyCode) {
  return engine::sudoku_desired_queue_depth()(mapCode, adjCode, difficultyCode);
}

SudokuQueueHandle sudokuQueueLoad(const QByteArray& bytes) {
  return engine::sudoku_queue_load()(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::uint64_t>(bytes.size()));
}

int sudokuQueueGameCount(SudokuQueueHandle queue) { return engine::sudoku_queue_game_count()(queue); }

std::optional<QueueImageGame> sudokuQueueGetGame(SudokuQueueHandle queue, int index) {
  QByteArray bytes(puzzleByteSize(), '\0');
  std::int32_t colours[9] = {};
  std::int32_t map = 0, adjacency = 0, difficulty = 0;
  // The image buffer has the puzzle's byte size; a 0 result, for an index the queue cannot give,
  // yields none.
  if (engine::sudoku_queue_get_game()(queue, index, reinterpret_cast<std::uint8_t*>(bytes.data()), colours, &map,
                                      &adjacency, &difficulty) == 0)
    return std::nullopt;
  return QueueImageGame{adjacency, std::vector<int>(std::begin(colours), std::end(colours)), difficulty, map,
                        bytes};
}

void sudokuQueueFree(SudokuQueueHandle queue) { engine::sudoku_queue_free()(queue); }

void setGroupMapsDir(const QString& path) {
  // utf8 stays alive for the whole call, so the pointer handed over stays valid.
  const QByteArray utf8 = path.toUtf8();  // NUL-terminated for the call's length
  engine::sudoku_set_group_maps_dir()(utf8.constData());
}
