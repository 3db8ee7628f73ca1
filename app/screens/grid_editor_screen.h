// The grid editor: the page on which the user types in a puzzle by hand, or
// checks and corrects the digits read from a photo. It edits the 81 clues,
// the diagonal rule and, for an irregular puzzle, the nine regions (painted
// cell by cell, optionally with a symmetry) and their colours. "Add to
// Album" checks the regions and the clue count, classifies the puzzle,
// builds it as a game, saves it as the exemplar of its album slot and gives
// way to the game list that shows it. The classification runs on a worker
// while the button is disabled (leaving the page cancels it); everything
// else runs on the UI thread. The back action discards the edits.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/import/background_verdict.h"
#include "app/models/grid_editor_regions.h"
#include "app/models/puzzle_origin.h"
#include "app/models/saved_game.h"
#include "app/puzzle/puzzle_types.h"
#include "app/screens/grid_editor_bars.h"

class GridEditorLabel;
class PuzzleEngine;
class QBoxLayout;
class QPushButton;
class QVBoxLayout;
class SavedGameStore;
class _AppBarToggle;
class _ColorPalette;
class _GridBody;
class _Keypad;
class _ModeBar;
class _RegionPalette;
class _SymmetryBar;

class EditableGridScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinClues = 17;

  // `clues`: 81 digits, 0 for an empty cell. `origin` is the added game's
  // (imported for hand entry, camera after recognition); a photo's grid is
  // always square, so the "Irregular" toggle is offered only for other
  // origins. `title` defaults to "Enter Puzzle".
  EditableGridScreen(PuzzleEngine& engine, SavedGameStore& store, std::vector<int> clues, SudokuAdjType adjType,
                     PuzzleOrigin origin, std::optional<QString> title = std::nullopt, QWidget* parent = nullptr);

  const std::vector<int>& clues() const { return clues_; }
  const std::vector<int>& groupMap() const { return groupMap_; }
  SudokuMapType mapType() const { return mapType_; }
  SudokuAdjType adjType() const { return adjType_; }
  _Mode mode() const { return mode_; }
  _Sym symmetry() const { return sym_; }
  int selectedCell() const { return selectedCell_; }
  int activeRegion() const { return activeRegion_; }
  int colorRegion() const { return colorRegion_; }
  const UserColors& userColors() const { return userColors_; }
  const std::optional<QString>& error() const { return error_; }
  bool busy() const { return busy_; }
  QString title() const { return title_; }
  // The nine regions' colours as drawn; for an irregular puzzle only.
  std::vector<int> regionColors() const;
  // The line above the grid and the footer's status line.
  QString _hint() const;
  QString _statusLine() const;

 Q_SIGNALS:
  // The editor's state changed and its views were brought up to date.
  void changed();
  // The grid was saved as `game` (its file written) and made its slot's
  // exemplar: the page gives way to the game list that shows it.
  void addedToAlbum(const SavedGameRef& game);
  // The puzzle saved as `game` is also the current game's now (building it
  // loaded it into the engine): its play belongs to that album game. Told
  // as the save starts, before the file is written: a game played keeps a
  // save that fails.
  void loadedForPlay(const SavedGameRef& game);


 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool _irregular() const { return mapType_ == SudokuMapType::irregular; }
  bool _canBeIrregular() const { return origin_ != PuzzleOrigin::camera; }
  int _clueCount() const;

  void _onTapCell(int cell);
  void _setDigit(int digit);
  void _setX(bool on);
  void _setIrregular(bool on);
  void _setMode(_Mode mode);
  void _setSymmetry(_Sym sym);
  void _paintCell(int cell);
  void _eraseCell(int cell);
  void _clearRegions();
  void _loadBoxes();
  void _pickColor(int color);
  void _addToAlbum();
  // The add once the classification is in: builds, saves and hands over.
  void _addClassified(const std::optional<ImportResult>& verdict, const std::optional<std::vector<int>>& colorMap);
  // The save's outcome: the slot's exemplar, "Imported as …" and the game
  // list once the file is written; the error row else.
  void _saved(const SavedGameRef& game, const std::optional<QString>& failure);
  void _addChecked(const std::function<void()>& step);
  void _reject(const QString& message);

  // Brings every view up to date with the state, then notifies.
  void rebuild();
  // The side part below the grid (portrait) or beside it (landscape).
  void _arrange(bool landscape);

  PuzzleEngine& engine_;
  SavedGameStore& store_;
  PuzzleOrigin origin_;
  QString title_;

  std::vector<int> clues_;
  std::vector<int> groupMap_;
  SudokuAdjType adjType_;
  SudokuMapType mapType_ = SudokuMapType::square;
  _Sym sym_ = _Sym::none;
  _Mode mode_ = _Mode::digits;
  int selectedCell_ = -1;
  int activeRegion_ = 0;
  int colorRegion_ = -1;
  UserColors userColors_;
  std::optional<QString> error_;
  bool busy_ = false;
  BackgroundVerdict classifying_{this};

  bool landscape_ = false;
  QBoxLayout* body_;
  QWidget* side_;
  QVBoxLayout* sideColumn_;
  _AppBarToggle* irregularToggle_;
  _AppBarToggle* xToggle_;
  _ModeBar* modeBar_;
  _SymmetryBar* symmetryBar_;
  GridEditorLabel* hint_;
  _GridBody* grid_;
  QWidget* errorRow_;
  GridEditorLabel* errorText_;
  _Keypad* keypad_;
  _RegionPalette* regionPalette_;
  _ColorPalette* colorPalette_;
  GridEditorLabel* status_;
  QPushButton* addButton_;
};
