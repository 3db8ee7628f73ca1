// The hint card the game screen lays over the keypad while a hint is on
// screen. It names the mistake or the technique, explains it in a paragraph
// and offers two actions: apply (the game screen's hint application) and
// dismiss. For a technique whose explanation has two or more sentences it
// also offers "Show me", a step player that walks through the sentences one
// at a time (by hand or every 2.6 s) while the board rings each sentence's
// candidates. The card changes the current game only through the
// explanation step it sets and the two actions it is given.
//
// The card is long-lived: the screen hands it each hint in turn. A new hint
// starts afresh (its own explanation, the normal body), so the card never
// plays the sentences of an earlier hint; no hint stops the player and
// clears the board's step.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "app/puzzle/hint_model.h"
#include "app/puzzle/puzzle_types.h"
#include "app/theme/board_palette.h"

class AppSettings;
class PuzzleEngine;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QTimer;
class QToolButton;

// The digits 1-9 (as a mask, bit d for digit d) that no peer of the cell
// holds in the current game: peers share its row, column or region, and on
// an X puzzle a diagonal the cell lies on. A peer holds its solution digit
// when it is a given, else its answer. 0 for a given, an answered cell or a
// cell without a record.
int hintNaturalCandidates(const PuzzleEngine& engine, int cell);

// "Apply technique" without steps; otherwise "Erase " and the first three
// steps as digit " at " cell, joined by ", ", with " (+n more)" beyond three.
QString summariseEliminations(const HintTechnique& technique);

// A step text as rich text: every whole word "blue" or "red" (case-sensitive)
// in its colour and extra-bold, everything else escaped as plain text.
QString stepTextHtml(const QString& text);

class HintOverlay : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kStepPeriodMs = 2600;
  static constexpr int kStepTextHeight = 48;
  static constexpr QRgb kStepBlue = board_colors::kChainBlue;
  static constexpr QRgb kStepRed = board_colors::kHintRed;

  HintOverlay(PuzzleEngine& engine, AppSettings& settings, std::function<void()> onDismiss,
              std::function<void()> onApply, QWidget* parent = nullptr);
  ~HintOverlay() override;

  // The hint to show and the map type its wording follows. Another hint
  // object than the one shown starts the card afresh. None stops the player
  // and clears the board's step (the screen hides the card itself).
  void setHint(HintRef hint, SudokuMapType mapType);
  const HintRef& hint() const { return hint_; }

  // The explanation of the technique shown, built at its first use; null for
  // a mistake or without a hint.
  HintExplanationRef explanation();
  // None: the normal body; a number: the step player at that step.
  std::optional<int> stepIndex() const { return stepIndex_; }
  bool isPlaying() const { return playing_; }

  // Step player operations (the buttons call them too).
  void startStepPlayer();
  void nextStep(bool automatic = false);
  void previousStep();
  void togglePlay();
  void stopStepPlayer();

  // The height the card wants at `width`, for the screen's placement.
  int preferredHeight(int width) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isMistake() const;
  void arm();
  void showStepOnBoard();
  void refresh();
  void refreshNormal();
  void refreshStepPlayer();

  PuzzleEngine& engine_;
  AppSettings& settings_;
  std::function<void()> onDismiss_;
  std::function<void()> onApply_;
  HintRef hint_;
  SudokuMapType mapType_ = SudokuMapType::square;

  HintExplanationRef explanation_;
  std::optional<int> stepIndex_;
  bool playing_ = false;
  QTimer* timer_;

  QStackedLayout* bodies_;
  QWidget* normal_;
  QLabel* title_;
  QLabel* subtitle_;
  QToolButton* dismiss_;
  QScrollArea* textScroll_;
  QLabel* text_;
  QPushButton* showMe_;
  QPushButton* apply_;

  QScrollArea* playerScroll_;
  QLabel* stepHeader_;
  QToolButton* stepClose_;
  QLabel* stepText_;
  QToolButton* back_;
  QToolButton* play_;
  QToolButton* forward_;
};
