/*
 * Implements the editor page. It keeps the clues, the region map, the diagonal rule, the mode, the
 * symmetry and the selections. Every handler changes that state and then calls rebuild, which
 * redraws the bars, grid, palettes, error row and footer from it and emits changed. Adding runs as
 * a chain: _addToAlbum checks the grid and starts the classification, _addClassified builds the
 * game and asks the store to save it, and _saved finishes on the write's outcome, each link inside
 * _addChecked, which turns a thrown exception into the error row.
 */
#include "app/screens/grid_editor_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/import/imported_game.h"
#include "app/import/share_payload.h"
#include "app/l10n/app_localizations.h"
#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/theme/app_theme.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/grid_editor_grid.h"
#include "app/widgets/grid_editor_keypad.h"
#include "app/widgets/grid_editor_palettes.h"
#include "app/widgets/grid_editor_text.h"
#include "app/widgets/line_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"

namespace {

constexpr QRgb kErrorRed = AppTheme::kDestructive;
constexpr int kErrorIconSide = 18;
constexpr int kSideMargin = 12;
// Landscape pins the side part to this width; going back to portrait lifts both limits again.
constexpr int kLandscapeSideWidth = 420;

// The red "blocked" sign in front of the error text.
class _BlockedIcon : public QWidget {
 public:
  explicit _BlockedIcon(QWidget* parent) : QWidget(parent) { setFixedSize(kErrorIconSide, kErrorIconSide); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintLineIcon(p, LineIcon::blockedSign, QRectF(rect()), QColor::fromRgba(kErrorRed));
  }
};

// "Square" or "Irregular", with " X" for the diagonal rule.
QString _variant(SudokuMapType mapType, SudokuAdjType adjType) {
  QString variant = mapType == SudokuMapType::irregular ? "Irregular" : "Square";
  if (adjType == SudokuAdjType::xSudoku) variant += " X";
  return variant;
}

}  // namespace

EditableGridScreen::EditableGridScreen(PuzzleEngine& engine, SavedGameStore& store, std::vector<int> clues,
                                       SudokuAdjType adjType, PuzzleOrigin origin, std::optional<QString> title,
                                       QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      store_(store),
      origin_(origin),
      title_(title.value_or("Enter Puzzle")),
      clues_(std::move(clues)),
      groupMap_(boxGroupMap()),
      adjType_(adjType) {
  // resize keeps the first 81 digits given and pads a shorter vector with empty cells, so the cell
  // indices 0 to 80 used by taps, keys and the grid are always in range.
  clues_.resize(81, 0);
  setObjectName("gridEditor");
  setAutoFillBackground(true);  // the theme's page colour
  // The page takes keyboard focus so keyPressEvent receives digits and arrows; a tap on the grid
  // moves focus here.
  setFocusPolicy(Qt::StrongFocus);

  // App bar: back, the title, the toggles.
  auto* bar = new QWidget(this);
  AppTheme::setAppBar(bar);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(4, 0, 8, 0);
  barRow->setSpacing(0);
  QToolButton* back = makeAppBarButton(LineIcon::back, "Back", bar);
  back->setObjectName("editorBack");
  // Closing through the navigator drops the page and with it the unsaved edits; with no navigator
  // above the page, the press does nothing.
  connect(back, &QToolButton::clicked, this, [this] {
    if (Navigator* navigator = Navigator::of(this)) navigator->close(this);
  });
  auto* titleLabel = new QLabel(title_, bar);
  titleLabel->setObjectName("editorTitle");
  irregularToggle_ = new _AppBarToggle("Irregular", [this](bool on) { _setIrregular(on); }, bar);
  irregularToggle_->setObjectName("irregularToggle");
  // The origin never changes, so whether the toggle is offered is decided once, here.
  irregularToggle_->setVisible(_canBeIrregular());
  xToggle_ = new _AppBarToggle("X", [this](bool on) { _setX(on); }, bar);
  xToggle_->setObjectName("xToggle");
  barRow->addWidget(back);
  barRow->addSpacing(12);
  barRow->addWidget(titleLabel, 1);
  barRow->addWidget(irregularToggle_);
  barRow->addSpacing(8);
  barRow->addWidget(xToggle_);

  modeBar_ = new _ModeBar([this](_Mode mode) { _setMode(mode); }, this);
  symmetryBar_ = new _SymmetryBar([this](_Sym sym) { _setSymmetry(sym); }, [this] { _loadBoxes(); },
                                  [this] { _clearRegions(); }, this);

  QColor hintColor = QColor::fromRgba(AppTheme::kMutedText);
  hintColor.setAlphaF(0.9f);
  hint_ = new GridEditorLabel(12, hintColor, this);
  hint_->setObjectName("editorHint");
  hint_->setAlignment(Qt::AlignHCenter);

  grid_ = new _GridBody(this);
  grid_->setOnTap([this](int cell) { _onTapCell(cell); });

  errorRow_ = new QWidget(this);
  errorRow_->setObjectName("editorErrorRow");
  errorText_ = new GridEditorLabel(13, QColor::fromRgba(kErrorRed), errorRow_);
  errorText_->setObjectName("editorError");
  auto* errorLine = new QHBoxLayout(errorRow_);
  errorLine->setContentsMargins(kSideMargin + 4, 0, kSideMargin, 4);
  errorLine->setSpacing(8);
  errorLine->addWidget(new _BlockedIcon(errorRow_), 0, Qt::AlignTop);
  errorLine->addWidget(errorText_, 1);

  keypad_ = new _Keypad([this](int digit) { _setDigit(digit); }, [this] { _setDigit(0); });
  // The first action makes a region the one painted; the second chooses the eraser, kNoRegion,
  // which _paintCell turns into erasing.
  regionPalette_ = new _RegionPalette(
      [this](int region) {
        activeRegion_ = region;
        rebuild();
      },
      [this] {
        activeRegion_ = kNoRegion;
        rebuild();
      });
  colorPalette_ = new _ColorPalette([this](int color) { _pickColor(color); });

  auto* footer = new QHBoxLayout();
  footer->setContentsMargins(kSideMargin + 4, 6, kSideMargin + 4, 10);
  status_ = new GridEditorLabel(13, QColor::fromRgba(AppTheme::kMutedText), this);
  status_->setObjectName("editorStatus");
  addButton_ = AppTheme::makeButton("Add to Album", ButtonKind::filled, this);
  addButton_->setObjectName("addToAlbum");
  addButton_->setIcon(makeLineIcon(LineIcon::addToAlbumSmall, Qt::white, 18));
  addButton_->setIconSize(QSize(18, 18));
  // Running the add inside _addChecked lets an exception from its checks or from starting the
  // worker end in the error row.
  connect(addButton_, &QPushButton::clicked, this, [this] { _addChecked([this] { _addToAlbum(); }); });
  footer->addWidget(status_, 1);
  footer->addWidget(addButton_);

  // Below the bars: the hint, the grid, and the side part (the error row,
  // the bottom panel and the footer). In portrait they stand in one column;
  // in landscape the side part stands right of the grid, the hint on top of it.
  side_ = new QWidget(this);
  sideColumn_ = new QVBoxLayout(side_);
  sideColumn_->setContentsMargins(0, 0, 0, 0);
  sideColumn_->setSpacing(0);
  sideColumn_->addWidget(errorRow_);
  sideColumn_->addWidget(keypad_, 0, Qt::AlignHCenter);
  sideColumn_->addWidget(regionPalette_);
  sideColumn_->addWidget(colorPalette_);
  sideColumn_->addLayout(footer);
  body_ = new QBoxLayout(QBoxLayout::TopToBottom);
  body_->setSpacing(0);
  body_->addWidget(hint_);
  body_->addWidget(grid_, 1);
  body_->addWidget(side_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar);
  column->addWidget(modeBar_);
  column->addWidget(symmetryBar_);
  column->addSpacing(6);
  column->addLayout(body_, 1);

  // landscape_ starts false, so the page is laid out as portrait until the first resize decides.
  rebuild();
}

std::vector<int> EditableGridScreen::regionColors() const { return _computeColors(groupMap_, userColors_, sym_); }

int EditableGridScreen::_clueCount() const {
  return static_cast<int>(std::count_if(clues_.begin(), clues_.end(), [](int d) { return d != 0; }));
}

QString EditableGridScreen::_hint() const {
  if (!_irregular())
    return adjType_ == SudokuAdjType::xSudoku ? "Tap a cell, then a digit. Diagonals must also hold 1-9."
                                              : "Tap a cell, then a digit.";
  switch (mode_) {
    case _Mode::digits:
      return "Tap a cell, then a digit.";
    case _Mode::colors:
      return "Tap a region, then a colour. Touching regions must differ.";
    case _Mode::regions:
      if (sym_ == _Sym::none) return "Tap or drag to paint the active region (9 cells each).";
      // With a symmetry chosen, the hint names it, lower-cased, through the localized text.
      return AppLocalizations::of().editableGridTapPaintRegionSym(localizedLabel(sym_).toLower());
  }
  return {};
}

// In regions mode the line counts the active region's cells; with the
// eraser chosen there is no region to count, so it names the eraser.
QString EditableGridScreen::_statusLine() const {
  if (!_irregular() || mode_ != _Mode::regions) return QString::number(_clueCount()) + " clues";
  const int placed = assignedCellCount(groupMap_);
  // With the eraser chosen and 40 cells assigned, this reads "Eraser · 40/81 placed".
  if (activeRegion_ == kNoRegion) return "Eraser   \u00B7   " + QString::number(placed) + "/81 placed";
  return AppLocalizations::of().editableGridRegionStatus(regionName(activeRegion_),
                                                         regionCellCount(groupMap_, activeRegion_), placed);
}

void EditableGridScreen::_onTapCell(int cell) {
  setFocus(Qt::MouseFocusReason);
  // In colours mode a tap picks the region under the cell for the colour palette, in regions mode
  // it paints, and otherwise it selects the cell for the keypad.
  if (_irregular() && mode_ == _Mode::colors) {
    colorRegion_ = groupMap_[cell];
    rebuild();
  } else if (_irregular() && mode_ == _Mode::regions) {
    _paintCell(cell);
  } else {
    selectedCell_ = cell;
    rebuild();
  }
}

void EditableGridScreen::_setDigit(int digit) {
  // Without a selected cell the digit is dropped; 0 empties the cell. Any edit clears the error
  // shown, as it may no longer hold.
  if (selectedCell_ < 0) return;
  clues_[selectedCell_] = digit;
  error_.reset();
  rebuild();
}

void EditableGridScreen::_setX(bool on) {
  adjType_ = on ? SudokuAdjType::xSudoku : SudokuAdjType::normal;
  error_.reset();
  rebuild();
}

void EditableGridScreen::_setIrregular(bool on) {
  // Either way the chosen colours are dropped, as they belonged to the old regions, and the clues
  // are kept. Turning it on starts with no cell assigned, in regions mode, without a selection;
  // turning it off brings back the nine boxes and no symmetry.
  error_.reset();
  userColors_.clear();
  if (on) {
    mapType_ = SudokuMapType::irregular;
    groupMap_.assign(81, kNoRegion);
    mode_ = _Mode::regions;
    selectedCell_ = -1;
  } else {
    mapType_ = SudokuMapType::square;
    groupMap_ = boxGroupMap();
    sym_ = _Sym::none;
    mode_ = _Mode::digits;
  }
  rebuild();
}

void EditableGridScreen::_setMode(_Mode mode) {
  mode_ = mode;
  // Changing mode drops the selected cell and the region being coloured, so neither carries over
  // into a mode whose panel does not use it.
  selectedCell_ = -1;
  colorRegion_ = -1;
  rebuild();
}

void EditableGridScreen::_setSymmetry(_Sym sym) {
  sym_ = sym;
  error_.reset();
  rebuild();
}

void EditableGridScreen::_paintCell(int cell) {
  if (activeRegion_ == kNoRegion) return _eraseCell(cell);
  // paintRegionCell's optional message becomes the error row's text, and none clears the row.
  error_ = paintRegionCell(groupMap_, cell, activeRegion_, sym_);
  rebuild();
}

void EditableGridScreen::_eraseCell(int cell) {
  error_.reset();
  eraseRegionCell(groupMap_, cell, sym_);
  rebuild();
}

void EditableGridScreen::_clearRegions() {
  // Clearing unassigns every cell and drops the chosen colours, while loading the boxes below
  // replaces the map but keeps them.
  groupMap_.assign(81, kNoRegion);
  userColors_.clear();
  error_.reset();
  rebuild();
}

void EditableGridScreen::_loadBoxes() {
  groupMap_ = boxGroupMap();
  error_.reset();
  rebuild();
}

void EditableGridScreen::_pickColor(int color) {
  // Nothing happens without a region picked, or for a colour that _forbiddenColorsFor rules out
  // for that region, given the colours drawn now.
  if (colorRegion_ < 0) return;
  if (_forbiddenColorsFor(colorRegion_, groupMap_, regionColors()).count(color) > 0) return;
  // userColors_ keeps one entry per region: an existing entry is overwritten, otherwise one is
  // appended.
  auto entry = std::find_if(userColors_.begin(), userColors_.end(), [this](const auto& e) { return e.first == colorRegion_; });
  if (entry != userColors_.end()) entry->second = color;
  else userColors_.emplace_back(colorRegion_, color);
  rebuild();
}

// A failure the add does not expect (the engine or the store throwing)
// ends it with its reason in the error row rather than in the event loop.
void EditableGridScreen::_addChecked(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& failure) {
    qDebug().noquote() << "Adding the puzzle failed:" << failure.what();
    // busy_ is cleared so the button comes back and the add can be tried again.
    busy_ = false;
    error_ = QString("Could not add the puzzle: ") + failure.what();
    rebuild();
  }
}

void EditableGridScreen::_reject(const QString& message) {
  busy_ = false;
  error_ = message;
  rebuild();
}

// The checks run at once; the classification, which a damaged grid can keep
// busy for seconds, runs on a worker while the button is disabled, and goes
// on the grid as it was at the press: edits made meanwhile are not added.
void EditableGridScreen::_addToAlbum() {
  if (busy_) return;
  // Region problems and too few clues end the add before any work; for example, 16 clues fall
  // below kMinClues of 17, and the message names the 16.
  if (_irregular())
    if (std::optional<QString> problem = _validateRegions(groupMap_)) return _reject(*problem);
  const int count = _clueCount();
  if (count < kMinClues) return _reject(AppLocalizations::of().editableGridMinClues(count));

  // This rebuild disables the button before the worker starts.
  busy_ = true;
  rebuild();
  // The puzzle and the colour map are copied now and captured by value, so the worker and the
  // later steps see the grid as it was at the press.
  ParsedPuzzle parsed;
  parsed.clues = clues_;
  parsed.groupMap = groupMap_;
  parsed.mapType = mapType_;
  parsed.adjType = adjType_;
  parsed.format = origin_ == PuzzleOrigin::camera ? "camera" : "manual";
  std::optional<std::vector<int>> colorMap;
  if (_irregular()) colorMap = regionColors();
  // The first function classifies on the worker's engine; the second gets the verdict and
  // continues the add inside _addChecked, whose by-reference capture holds because the step runs
  // at once.
  classifying_.start([parsed](PuzzleFFI& work) { return std::optional<ImportResult>(classifyParsedOn(work, parsed)); },
                     [this, colorMap](std::optional<ImportResult> verdict) {
                       _addChecked([&] { _addClassified(verdict, colorMap); });
                     });
}

void EditableGridScreen::_addClassified(const std::optional<ImportResult>& verdict,
                                        const std::optional<std::vector<int>>& colorMap) {
  // A missing verdict, or one not accepted, ends the add with the verdict's own error when it has
  // one.
  if (!verdict || !verdict->accepted())
    return _reject(verdict ? verdict->error.value_or("This puzzle could not be validated.")
                           : QString("This puzzle could not be validated."));
  // The engine's puzzle pointer before the build: a different pointer afterwards shows that
  // building loaded the new game into the engine.
  const PuzzleFFI* played = engine_.ffi();
  // The clues saved are those the classification parsed, not the grid as it stands now.
  const SavedGameRef game =
      buildImportedGame(*verdict, engine_, origin_, cluesToString(verdict->parsed.clues), colorMap);
  if (!game) return _reject("Could not build the puzzle.");
  // Success is told once the file is written; a failure leaves the grid
  // as it was, to be added again.
  const std::optional<QString> refused =
      store_.save(game, [self = QPointer(this), game](const std::optional<QString>& failure) {
        if (self) self->_addChecked([&] { self->_saved(game, failure); });
      });
  // The engine holds the new puzzle from now on, whatever the write does.
  if (engine_.ffi() != played) Q_EMIT loadedForPlay(game);
  // An immediate refusal takes the same path as a failed write.
  if (refused) _saved(game, refused);
}

void EditableGridScreen::_saved(const SavedGameRef& game, const std::optional<QString>& failure) {
  // A failed write leaves the grid as it was and busy_ cleared, so the user can add again.
  if (failure) return _reject("Could not save the puzzle: " + *failure);
  // The game becomes the exemplar of the slot keyed by its map type, diagonal rule and difficulty.
  store_.setExemplar(game->mapType(), game->adjType(), game->difficulty(), game->uuid());
  if (SnackBar* snackBar = SnackBar::of(this))
    snackBar->showMessage(
        AppLocalizations::of().importImportedAs(label(game->difficulty()), _variant(game->mapType(), game->adjType())));
  busy_ = false;
  rebuild();
  Q_EMIT addedToAlbum(game);
}

void EditableGridScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A square size counts as portrait; _arrange does nothing while the orientation stays the same.
  _arrange(width() > height());
}

void EditableGridScreen::_arrange(bool landscape) {
  if (landscape == landscape_) return;
  landscape_ = landscape;
  // In landscape the hint moves from the body to the top of the side column, followed by a
  // stretching spacer that pushes the rest down, with a zero-factor stretch at the end.
  if (landscape) {
    body_->setDirection(QBoxLayout::LeftToRight);
    body_->removeWidget(hint_);
    sideColumn_->insertWidget(0, hint_);
    sideColumn_->insertStretch(1, 1);
    sideColumn_->insertStretch(-1, 0);
    sideColumn_->setContentsMargins(0, 0, kSideMargin, 0);
    side_->setFixedWidth(kLandscapeSideWidth);
  } else {
    body_->setDirection(QBoxLayout::TopToBottom);
    sideColumn_->removeWidget(hint_);
    body_->insertWidget(0, hint_);
    // Going back removes exactly those two spacers; walking from the last item keeps the indices
    // still to visit valid as takeAt removes items.
    for (int i = sideColumn_->count() - 1; i >= 0; --i)
      if (QLayoutItem* item = sideColumn_->itemAt(i); item->spacerItem()) delete sideColumn_->takeAt(i);
    sideColumn_->setContentsMargins(0, 0, 0, 0);
    side_->setMinimumWidth(0);
    side_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

void EditableGridScreen::keyPressEvent(QKeyEvent* event) {
  // Digits and erasing from the keyboard wherever the keypad is shown; the
  // arrows move the selection.
  const bool keypadShown = !_irregular() || mode_ == _Mode::digits;
  const int key = event->key();
  // Qt's digit key codes are consecutive, so Qt::Key_7 minus Qt::Key_0 gives 7.
  if (keypadShown && key >= Qt::Key_1 && key <= Qt::Key_9) return _setDigit(key - Qt::Key_0);
  if (keypadShown && (key == Qt::Key_0 || key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Space))
    return _setDigit(0);
  // Arrows stop at the edge instead of wrapping: from cell 9, row 1 column 0, Left is ignored
  // while Up gives cell 0.
  if (keypadShown && selectedCell_ >= 0) {
    const int row = selectedCell_ / 9;
    const int col = selectedCell_ % 9;
    int next = -1;
    if (key == Qt::Key_Left && col > 0) next = selectedCell_ - 1;
    if (key == Qt::Key_Right && col < 8) next = selectedCell_ + 1;
    if (key == Qt::Key_Up && row > 0) next = selectedCell_ - 9;
    if (key == Qt::Key_Down && row < 8) next = selectedCell_ + 9;
    if (next >= 0) {
      selectedCell_ = next;
      return rebuild();
    }
  }
  QWidget::keyPressEvent(event);
}

void EditableGridScreen::rebuild() {
  const bool irregular = _irregular();
  const bool regions = irregular && mode_ == _Mode::regions;
  const bool colorsMode = irregular && mode_ == _Mode::colors;
  const std::vector<int> colors = regionColors();

  irregularToggle_->setValue(irregular);
  xToggle_->setValue(adjType_ == SudokuAdjType::xSudoku);
  modeBar_->setVisible(irregular);
  modeBar_->setMode(mode_);
  symmetryBar_->setVisible(regions);
  symmetryBar_->setSymmetry(sym_);
  hint_->setText(_hint());

  GridEditorPicture picture;
  picture.clues = clues_;
  picture.groupMap = groupMap_;
  if (irregular) picture.colors = colors;
  picture.selectedCell = selectedCell_;
  // A square grid never shows a region being coloured, even if one is left over from the irregular
  // map.
  picture.colorRegion = irregular ? colorRegion_ : -1;
  picture.isX = adjType_ == SudokuAdjType::xSudoku;
  grid_->setPicture(picture);
  // Drag painting is offered only in regions mode; elsewhere the grid gets no paint action.
  grid_->setOnPaint(regions ? std::function<void(int)>([this](int cell) { _paintCell(cell); }) : nullptr);

  errorText_->setText(error_.value_or(QString()));
  errorRow_->setVisible(error_.has_value());
  errorRow_->updateGeometry();  // the row's height follows the text's lines

  // Only the palette on show is refreshed; the other keeps its last state while hidden.
  if (regions) {
    std::vector<int> counts(kRegionCount);
    for (int region = 0; region < kRegionCount; ++region) counts[region] = regionCellCount(groupMap_, region);
    regionPalette_->showRegions(activeRegion_, colors, counts);
  } else if (colorsMode) {
    // The current colour is the picked region's entry in the drawn colours, or -1 with no region
    // picked.
    const int current = colorRegion_ >= 0 ? colors[colorRegion_] : -1;
    colorPalette_->showChoice(colorRegion_, current,
                              colorRegion_ >= 0 ? _forbiddenColorsFor(colorRegion_, groupMap_, colors) : std::set<int>{});
  }
  keypad_->setVisible(!regions && !colorsMode);
  regionPalette_->setVisible(regions);
  colorPalette_->setVisible(colorsMode);

  status_->setText(_statusLine());
  // The button stays disabled from the press until the add is rejected or saved.
  addButton_->setEnabled(!busy_);
  Q_EMIT changed();
}
