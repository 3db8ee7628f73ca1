// What the board and keypad tests share: a current game holding one of three
// boards (square, square X, irregular X) with settings in a temporary games
// folder, the play area the game screen lays out around the board and the
// keys (portrait: board over the keypad; landscape: the draggable keypad
// beside the board), the two window sizes, and pixel helpers.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/import/color_map_from_group_map.h"
#include "app/models/app_settings.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/services/sound_service.h"
#include "app/theme/app_theme.h"
#include "app/widgets/keypad.h"
#include "app/widgets/keypad_layout.h"
#include "app/widgets/puzzle_grid.h"
#include "tests/app/support/app_fixtures.h"
#include "tests/app/support/temporary_games_folder.h"

namespace kivara::test {

enum class BoardKind { square, squareX, irregularX };

inline const char* boardName(BoardKind kind) {
  switch (kind) {
    case BoardKind::square: return "square";
    case BoardKind::squareX: return "square_x";
    case BoardKind::irregularX: return "irregular_x";
  }
  return "";
}

inline const QSize kPortraitWindow(560, 800);
inline const QSize kLandscapeWindow(1000, 620);

// A current game and the settings, in a games folder of its own (so no test
// reads or writes the user's settings). The square board holds the classic
// 30-clue puzzle; the X boards keep every second cell as a clue.
class BoardGame {
 public:
  explicit BoardGame(BoardKind kind) {
    settings_ = std::make_unique<AppSettings>();
    load(kind);
  }
  ~BoardGame() { engine_.dispose(); }

  void load(BoardKind kind) {
    std::unique_ptr<PuzzleFFI> board;
    std::vector<int> colours{0, 1, 0, 1, 0, 1, 0, 1, 0};
    switch (kind) {
      case BoardKind::square:
        engine_.setMapType(SudokuMapType::square);
        engine_.setAdjType(SudokuAdjType::normal);
        board = squareBoard();
        break;
      case BoardKind::squareX:
        engine_.setMapType(SudokuMapType::square);
        engine_.setAdjType(SudokuAdjType::xSudoku);
        board = buildBoard(cluesOf(kSquareXSolution, 2), kSquareXSolution, SudokuMapType::square,
                           SudokuAdjType::xSudoku);
        break;
      case BoardKind::irregularX:
        engine_.setMapType(SudokuMapType::irregular);
        engine_.setAdjType(SudokuAdjType::xSudoku);
        board = buildBoard(cluesOf(kIrregularXSolution, 2), kIrregularXSolution, SudokuMapType::irregular,
                           SudokuAdjType::xSudoku);
        colours = colorMapFromGroupMap(toVector(kIrregularGroups));
        break;
    }
    engine_.loadFromFFI(std::move(board), colours);
  }

  PuzzleEngine& engine() { return engine_; }
  AppSettings& settings() { return *settings_; }

 private:
  TemporaryGamesFolder folder_;
  std::unique_ptr<AppSettings> settings_;
  PuzzleEngine engine_;
};

// The game screen's play area without its bars: in a tall window the board
// over the portrait keypad, in a wide one the board beside the draggable
// keypad, sized by the screen's formulas (a 56-px app bar and, in portrait,
// the 44-px band above the board taken off).
class PlayArea : public QWidget {
 public:
  PlayArea(BoardGame& game, QSize window, SoundService* sounds = nullptr) {
    resize(window);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AppTheme::kPageBackground));
    setPalette(palette);
    const double width = window.width();
    const double height = window.height() - AppTheme::kAppBarHeight;
    grid = new PuzzleGrid(game.engine(), game.settings(), 0);  // cells switch at once unless a test says
    if (window.width() <= window.height()) {
      const double h = height - 44;
      double b = std::min(width - 16, 0.75 * h);
      double c = b / 3;
      if (c < 80) {
        c = 80;
        if (b + 80 > h) b = h - 80;
      }
      b = std::min(b, width - 16);
      const double m = std::max(0.0, (h - b - c) / 2);
      const int left = static_cast<int>((width - b) / 2);
      const int top = AppTheme::kAppBarHeight + 44 + static_cast<int>(m);
      grid->setParent(this);
      grid->setGeometry(left, top, static_cast<int>(b), static_cast<int>(b));
      keypad = new Keypad(game.engine(), game.settings(), this, sounds);
      keypad->setGeometry(left, top + static_cast<int>(b), static_cast<int>(b), static_cast<int>(c));
    } else {
      const double v = std::min(height, 0.55 * width);
      const double k = std::clamp(width - v - 48, 100.0, 0.7 * v);
      const double playWidth = v + k + 48;
      layout = new DraggableKeypadLayout(game.engine(), game.settings(), grid, k, this, sounds);
      layout->setGeometry(static_cast<int>((width - playWidth) / 2), AppTheme::kAppBarHeight,
                          static_cast<int>(playWidth), static_cast<int>(v));
    }
  }

  PuzzleGrid* grid = nullptr;
  Keypad* keypad = nullptr;
  DraggableKeypadLayout* layout = nullptr;
};

// Whether two colours differ by at most `tolerance` in every channel.
inline bool near(QColor a, QColor b, int tolerance = 2) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

inline std::string describe(QColor c) { return c.name().toStdString(); }

// A picture for looking at, into the folder named by KIVARA_PICTURES_DIR.
inline void saveScreenPicture(const QImage& image, const QString& name) {
  const QString folder = qEnvironmentVariable("KIVARA_PICTURES_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  EXPECT_TRUE(image.save(folder + "/" + name + ".png")) << name.toStdString();
}

}  // namespace kivara::test
