// One full repaint of the board as the portrait game screen sizes it in a
// 560 x 800 window (525 px), with the digit assistant's candidates in every
// empty cell, a selection, and an elimination hint with its arrows on show.
// "Repaint" draws the board again as it stands (the border and hint layers
// already drawn); "NewHint" puts a fresh hint on screen first, so the cells'
// shading and the hint layer are worked out and drawn again too.
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "app/models/app_settings.h"
#include "app/models/games_folder.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/widgets/puzzle_grid.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

constexpr int kBoardSide = 525;

std::unique_ptr<PuzzleFFI> _board() {
  const Grid clues = parse_grid("53..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79");
  const Grid groups = square_groups();
  auto board = std::make_unique<PuzzleFFI>();
  board->buildFromClues(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy,
                        std::vector<int>(clues.begin(), clues.end()),
                        std::vector<int>(kSquareSolution.begin(), kSquareSolution.end()),
                        std::vector<int>(groups.begin(), groups.end()), {0, 1, 0, 1, 0, 1, 0, 1, 0});
  return board;
}

// Eliminations along a row, each from two reasons, and a six-link chain.
HintRef _hint(const PuzzleEngine& engine) {
  HintTechnique technique;
  technique.atom = 44;
  technique.houses = {{HintHouseType::row, 2}, {HintHouseType::box, 0}};
  technique.secondaryHouses = {{HintHouseType::col, 2}};
  std::vector<HintCandidate> candidates;
  for (int cell = 0; cell < 81; ++cell)
    for (int d = 1; d <= 9 && candidates.size() < 12; ++d)
      if (engine.cell(cell)->candidates & (1 << d) && !engine.cell(cell)->given) {
        candidates.push_back({cell, d});
        break;
      }
  technique.chain.assign(candidates.begin(), candidates.begin() + 7);
  technique.pattern = technique.chain;
  for (std::size_t i = 7; i < candidates.size(); ++i)
    technique.steps.push_back(HintStep{{candidates[i - 7], candidates[i - 6]}, candidates[i]});
  return Hint::ofTechnique(std::make_shared<const HintTechnique>(std::move(technique)));
}

struct Board {
  Board() {
    setGamesFolderForTests(folder.path());
    settings = std::make_unique<AppSettings>();
    settings->setHintArrows(true);
    engine.loadFromFFI(_board(), {0, 1, 0, 1, 0, 1, 0, 1, 0});
    engine.toggleDigitAssistant();
    engine.selectCell(20);
    engine.showHint(_hint(engine));
    grid = std::make_unique<PuzzleGrid>(engine, *settings, 0);
    grid->resize(kBoardSide, kBoardSide);
    image.fill(Qt::white);
  }
  ~Board() {
    grid.reset();
    engine.dispose();
    setGamesFolderForTests(QString());
  }

  void repaint() {
    QPainter painter(&image);
    grid->render(&painter);
  }

  QTemporaryDir folder;
  std::unique_ptr<AppSettings> settings;
  PuzzleEngine engine;
  std::unique_ptr<PuzzleGrid> grid;
  QImage image{kBoardSide, kBoardSide, QImage::Format_ARGB32_Premultiplied};
};

void BM_BoardRepaint(benchmark::State& state) {
  Board board;
  board.repaint();
  for (auto _ : state) {
    board.repaint();
    benchmark::DoNotOptimize(board.image.constBits());
  }
}
BENCHMARK(BM_BoardRepaint)->Unit(benchmark::kMillisecond);

// Argument: hint arrows on (1) or off (0, slashed rings only).
void BM_BoardRepaintNewHint(benchmark::State& state) {
  Board board;
  board.settings->setHintArrows(state.range(0) != 0);
  for (auto _ : state) {
    board.engine.showHint(_hint(board.engine));
    board.repaint();
    benchmark::DoNotOptimize(board.image.constBits());
  }
}
BENCHMARK(BM_BoardRepaintNewHint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
