// The game screen as the player feels it, on the hardest puzzles of the step
// solver's corpus (level 9 on each board kind), in a 560 x 800 window:
// "TapToFrame" taps a cell and paints the whole window once (the selection
// and its neighbours shade, the keypad follows); "HintToCard" loads the
// puzzle afresh (untimed), then taps the hint key and paints the window with
// the hint card and the board's hint layer on show: the first hint of a
// game, which classifies the puzzle on a worker first, on a screen open long
// enough to have made its card.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/models/app_settings.h"
#include "app/models/games_folder.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/game_screen.h"
#include "app/widgets/hint_overlay.h"
#include "app/widgets/keypad.h"
#include "app/widgets/keypad_keys.h"
#include "app/widgets/navigator.h"
#include "app/widgets/puzzle_grid.h"
#include "tests/app/puzzle/step_solver_corpus.h"

namespace {

constexpr int kHardestLevel = 9;

std::vector<int> _digits(const char* text) {
  std::vector<int> digits;
  for (const char* c = text; *c; ++c) digits.push_back(*c == '.' ? 0 : *c - '0');
  return digits;
}

std::vector<kivara::test::CorpusPuzzle> _hardest() {
  std::vector<kivara::test::CorpusPuzzle> puzzles;
  for (const auto& p : kivara::test::kStepSolverCorpus)
    if (p.level == kHardestLevel) puzzles.push_back(p);
  return puzzles;
}

// The game screen over a home page, its game and settings in a folder of
// their own.
struct Screen {
  Screen() {
    setGamesFolderForTests(folder.path());
    settings = std::make_unique<AppSettings>();
    navigator = std::make_unique<Navigator>();
    navigator->setAnimated(false);
    navigator->resize(560, 800);
    navigator->push(new QWidget());
    screen = new GameScreen(engine, *settings, "slide_grid_bench");
    navigator->push(screen);
    navigator->show();
    QCoreApplication::processEvents();
  }
  ~Screen() {
    navigator.reset();
    engine.dispose();
    setGamesFolderForTests(QString());
  }

  void load(const kivara::test::CorpusPuzzle& p) {
    const auto map = static_cast<SudokuMapType>(p.mapType);
    const auto adj = static_cast<SudokuAdjType>(p.adjacency);
    auto board = std::make_unique<PuzzleFFI>();
    board->buildFromClues(map, adj, static_cast<SudokuDifficulty>(p.level), _digits(p.clues), _digits(p.solution), _digits(p.groups),
                          {0, 1, 2, 3, 0, 1, 2, 3, 0});
    engine.setMapType(map);
    engine.setAdjType(adj);
    engine.loadFromFFI(std::move(board), {0, 1, 2, 3, 0, 1, 2, 3, 0});
  }

  // A press and a release at one point, as a tap delivers them.
  void tap(QWidget* widget, QPoint at) {
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
  }
  void paint() { navigator->repaint(); }

  // The screen makes its hint card a while after it opened, once its page
  // has slid in (or when a hint asks for it first): the benchmark's hints
  // come after that, as a player's do, so no timed hint includes the
  // card's making.
  bool waitForHintCardMade() {
    QElapsedTimer waited;
    waited.start();
    while (screen->hintCard() == nullptr && waited.elapsed() < GameScreen::kHintCardAfterMs + 1000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return screen->hintCard() != nullptr;
  }

  // The classification runs on a worker and the card comes with its
  // verdict: the event loop runs until the card is on show, for at most the
  // hint's deadline and a second.
  bool waitForHintCard() {
    QElapsedTimer waited;
    waited.start();
    QTimer wake;  // the loop wakes at least this often while it waits
    wake.start(5);
    while (!hintCardShown() && waited.elapsed() < PuzzleEngine::kHintDeadlineMs + 1000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return hintCardShown();
  }
  bool hintCardShown() const { return screen->hintCard() != nullptr && screen->hintCard()->isVisible(); }

  QTemporaryDir folder;
  std::unique_ptr<AppSettings> settings;
  PuzzleEngine engine;
  std::unique_ptr<Navigator> navigator;
  GameScreen* screen = nullptr;
};

void BM_TapToFrame(benchmark::State& state) {
  Screen s;
  const auto puzzles = _hardest();
  s.load(puzzles[state.range(0) % puzzles.size()]);
  PuzzleGrid* grid = s.screen->grid();
  int cell = 0;
  for (auto _ : state) {
    s.tap(grid, grid->cellRect(cell).center().toPoint());
    s.paint();
    cell = (cell + 10) % 81;
  }
}

void BM_HintToCard(benchmark::State& state) {
  Screen s;
  const auto puzzles = _hardest();
  const auto& puzzle = puzzles[state.range(0) % puzzles.size()];
  QWidget* hintKey = s.screen->keypad()->hintKey();
  if (!s.waitForHintCardMade()) {
    state.SkipWithError("the screen made no hint card");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    s.load(puzzle);
    s.paint();
    state.ResumeTiming();
    s.tap(hintKey, hintKey->rect().center());
    if (!s.waitForHintCard()) {
      state.SkipWithError("no hint card");
      break;
    }
    s.paint();
  }
}

}  // namespace

BENCHMARK(BM_TapToFrame)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HintToCard)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
