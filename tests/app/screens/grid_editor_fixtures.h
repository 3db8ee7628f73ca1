// The grid editor's test fixture: the editor pushed on a navigator over a
// home page, on real stores in a temporary games folder, and the taps,
// drags and keys a user drives it with.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/grid_editor_screen.h"
#include "app/widgets/grid_editor_grid.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/screens/screen_fixtures.h"
#include "tests/app/support/app_fixtures.h"
#include "tests/app/support/temporary_games_folder.h"
#include "tests/app/support/wait_for.h"

namespace kivara::test {


inline std::vector<int> gridOf(const char* text) { return toVector(parse_grid(text)); }

// The first `count` clues of kSquarePuzzle, the other cells empty.
inline std::string firstClues(int count) {
  std::string text(81, '.');
  for (int cell = 0; cell < 81 && count > 0; ++cell)
    if (kSquarePuzzle[cell] != 0) {
      text[cell] = static_cast<char>('0' + kSquarePuzzle[cell]);
      --count;
    }
  return text;
}

inline const QString kCentreMark = QString(QChar(0x2316));

// Maps drawn with a symmetry, each with a puzzle of unique solution on it:
// the centre region 8 is column 4, row 4 or the middle box; region 2k+1
// mirrors region 2k.
struct SymmetricPuzzle {
  _Sym sym;
  const char* regions;
  const char* clues;
};
inline const SymmetricPuzzle kSymmetricPuzzles[] = {
    {_Sym::none, "000111122000111222003112252033444552333444555363444855366777885666778888666777788",
     "216.....94......7..9....6....34..5......8......23.1....2...89......27158..819.32."},
    {_Sym::rot180, "444466622444446622000666622000888222000888111333888111337777111337755555337775555",
     "..1.....5....684....3....878...5124..7.38....7.89..31.62....5..3.2.4......6..98.."},
    {_Sym::mirrorH, "222283333222283333442485355444485555666485777666485777666081777000081111000081111",
     ".28.....6..165..3....8....15...1..8....17..94....2.65..9..681.39....2.1...3.84..."},
    {_Sym::mirrorV, "222666600222666600224444600244444000888888888355555111335555711333777711333777711",
     ".....5..35..8....6.8..32.7...618.25..1.......84.7.......8.......7.524.3845.3...27"},
};

struct RoutedGame {
  QWidget* page;
  SavedGameRef game;
};

class GridEditorTest : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
  }

  EditableGridScreen* open(std::vector<int> clues = std::vector<int>(81, 0), PuzzleOrigin origin = PuzzleOrigin::imported,
                           std::optional<QString> title = std::nullopt, QSize size = kPortraitSize) {
    navigator_ = std::make_unique<Navigator>();
    navigator_->setAnimated(false);
    navigator_->resize(size);
    navigator_->push(new QWidget());
    screen_ = new EditableGridScreen(engine_, store_, std::move(clues), SudokuAdjType::normal, origin, title);
    // An add to the album is remembered; the page stays.
    QObject::connect(screen_, &EditableGridScreen::addedToAlbum, screen_,
                     [this, page = screen_](const SavedGameRef& game) { routed_.push_back({page, game}); });
    navigator_->push(screen_);
    navigator_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(navigator_.get()));
    return screen_;
  }

  template <typename T = QAbstractButton>
  T* find(const QString& name) const {
    T* widget = screen_->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
  }
  void click(const QString& name) const { QTest::mouseClick(find(name), Qt::LeftButton); }
  // Presses "Add to Album" and waits until the add has ended (the
  // classification runs on a worker meanwhile).
  [[nodiscard]] testing::AssertionResult pressAdd() const {
    click("addToAlbum");
    return eventually([this] { return !screen_->busy(); }, 20000, "the add has ended");
  }
  _GridBody* grid() const { return find<_GridBody>("editorGrid"); }
  QPoint cellCentre(int cell) const {
    const QRect r = grid()->gridRect();
    const double side = r.width() / 9.0;
    return QPoint(static_cast<int>(r.left() + (cell % 9 + 0.5) * side), static_cast<int>(r.top() + (cell / 9 + 0.5) * side));
  }
  void tapCell(int cell) const { QTest::mouseClick(grid(), Qt::LeftButton, {}, cellCentre(cell)); }
  // One drag through the cells in order, the button held throughout.
  void drag(const std::vector<int>& cells) const {
    QTest::mousePress(grid(), Qt::LeftButton, {}, cellCentre(cells.front()));
    for (size_t i = 1; i < cells.size(); ++i) QTest::mouseMove(grid(), cellCentre(cells[i]));
    QTest::mouseRelease(grid(), Qt::LeftButton, {}, cellCentre(cells.back()));
  }
  void setIrregular(bool on) const {
    auto* toggle = find<_AppBarToggle>("irregularToggle");
    ASSERT_EQ(toggle->value(), !on);
    QTest::mouseClick(toggle->switchButton(), Qt::LeftButton);
  }
  void chooseSymmetry(_Sym sym) const {
    auto* combo = find<QComboBox>("symmetryChoice");
    combo->setCurrentIndex(static_cast<int>(sym));
    Q_EMIT combo->activated(static_cast<int>(sym));
  }
  // Types the clues on the keypad: a tap on the cell, then its digit key.
  void typeOnKeypad(const std::vector<int>& clues) const {
    for (int cell = 0; cell < 81; ++cell) {
      if (clues[cell] == 0) continue;
      tapCell(cell);
      click("key:" + QString::number(clues[cell]));
    }
  }
  // Paints a map as a user does under `sym`: each region of the painted half
  // (every region without symmetry; the even ones and the centre with one)
  // chosen on its chip, then its cells dragged through row by row.
  void paintMap(const std::vector<int>& map, _Sym sym) const {
    for (int region = 0; region < 9; ++region) {
      if (sym != _Sym::none && region % 2 == 1 && region != kCentreRegion) continue;
      click("chip:" + QString::number(region));
      for (int row = 0; row < 9; ++row) {
        std::vector<int> run;
        for (int col = 0; col <= 9; ++col) {
          const int cell = row * 9 + col;
          if (col < 9 && map[cell] == region) {
            run.push_back(cell);
          } else if (!run.empty()) {
            drag(run);
            run.clear();
          }
        }
      }
    }
  }
  QString errorText() const { return screen_->error().value_or(QString()); }
  QString snackMessage() const { return navigator_->snackBar()->isShowing() ? navigator_->snackBar()->message() : QString(); }

  TemporaryGamesFolder root_;
  PuzzleEngine engine_;
  SavedGameStore store_;
  // The shared objects of the pages the app's routes open over the editor.
  AppState state_;
  std::unique_ptr<Navigator> navigator_;
  EditableGridScreen* screen_ = nullptr;
  std::vector<RoutedGame> routed_;
};

}  // namespace kivara::test
