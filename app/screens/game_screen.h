// The play screen of the one current game. The slideshow loads a saved game
// into PuzzleEngine and asks for this page, which opens with the board's
// shared-element tag ("slide_grid_" + the game's uuid). The screen keeps no game data: it
// follows PuzzleEngine and AppSettings in place and shows an app bar over
// one of three bodies (generating, no puzzle, the game). The game body lays
// out the board and a keypad for a tall window (board over keypad, clock
// and dots in a band above) or a wide one (board beside the draggable
// keypad, clock and dots in a side panel), and lays the hint card over the
// keypad while a hint is on screen. The screen runs the clock, drives the
// animated auto-answer cascade, plays the win (applause, and for a clean
// win the region colours turning for 3.2 s) and carries out the hint card's
// apply action.
//
// It leaves only by capturing the board alone as PNG bytes and closing its
// page with them (or with no value when the capture fails): the back arrow,
// "Album", a back request from outside (BackRequestHandler) and the window
// closing (captureAndLeave) all take that way, once. The board is pictured
// as the game stands, without selection or hint, and the picture is encoded
// on the pool while the page slides away (Navigator::closeWithLateResult).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/widgets/navigator.h"

class AppSettings;
class DraggableKeypadLayout;
class HintOverlay;
class Keypad;
class PuzzleEngine;
class PuzzleGrid;
class QLabel;
class QTimer;
class QToolButton;
class QVariantAnimation;
class SoundService;
class _GeneratingOverlay;
class _LandscapeSidePanel;
class _NoGame;
class _TopBar;

class GameScreen : public QWidget, public BackRequestHandler {
  Q_OBJECT

 public:
  static constexpr int kWinMs = 3200;
  static constexpr int kMinimumWidth = 320;
  static constexpr int kMinimumHeight = 420;
  // The hint card is made this long after the screen, unless a hint asks
  // for it sooner.
  static constexpr int kHintCardAfterMs = 600;

  enum class Body { generating, noPuzzle, game };

  // `sounds`: the applause; null means the run's sound service.
  GameScreen(PuzzleEngine& engine, AppSettings& settings, const QString& heroTag, QWidget* parent = nullptr,
             SoundService* sounds = nullptr);
  ~GameScreen() override;

  const QString& heroTag() const { return heroTag_; }

  // Capture and leave: the board alone as PNG bytes, then the page closes
  // with them. Once only; later requests do nothing.
  void captureAndLeave();
  void onBackRequested() override { captureAndLeave(); }
  // The board alone rendered at the screen's pixel ratio and encoded as PNG;
  // none when there is nothing to render or the encoding fails.
  std::optional<QByteArray> captureBoard() const;
  // A picture as PNG bytes; none when the encoding fails. Safe on any thread.
  static std::optional<QByteArray> encodePng(const QImage& picture);

  // What the screen shows, for tests and the app root.
  QString title() const;
  Body body() const { return body_; }
  bool isLandscape() const { return landscape_; }
  QWidget* board() const { return boardBox_; }  // the capture boundary and shared element
  PuzzleGrid* grid() const { return grid_; }
  Keypad* keypad() const { return keypad_; }
  DraggableKeypadLayout* landscapeLayout() const { return landscapeLayout_; }
  HintOverlay* hintCard() const { return hintCard_; }  // null until made
  bool isCascadeRunning() const { return cascadeRunning_; }
  bool isWinAnimating() const;
  QToolButton* actionButton(const QString& tooltip) const;

  // The hint card's apply action: carries out the hint on screen.
  void applyHint();

 Q_SIGNALS:
  // "Import puzzle", "Help" or "Settings" was tapped.
  void importRequested();
  void helpRequested();
  void settingsRequested();
  // "New Game" was tapped on the body shown while there is no puzzle.
  void newGameRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The capture boundary rendered at the screen's pixel ratio.
  std::optional<QImage> _boardPicture() const;
  void _rebuild();
  void _layoutBody();
  void _layoutPortrait(QSize area);
  void _layoutLandscape(QSize area);
  void _setLandscape(bool landscape);
  void _ensureHintCard();
  bool _isWon() const;
  SoundService& _sounds() const;

  void _tick();

  void _scheduleCascadeStart();
  void _startAutoAnswerCascade();
  void _driveNextAutoAnswer();
  void _finishAutoAnswerCascade();
  void _cancelAutoAnswerCascade();
  void _afterCascade(int ms, std::function<void()> step);
  bool _cascadeMayRun() const;

  void _startWinAnimation();
  void _onWinTick(double t);
  void _endWinAnimation();
  void _cancelWinAnimation();

  PuzzleEngine& engine_;
  AppSettings& settings_;
  SoundService* sounds_;
  QString heroTag_;

  bool leaving_ = false;
  QTimer* clock_;
  QVariantAnimation* winController_;
  std::optional<std::vector<int>> savedColorMap_;
  bool winStarted_ = false;
  bool winCheckPending_ = false;
  std::deque<int> autoAnswerQueue_;
  QTimer* cascadeTimer_;
  std::function<void()> cascadeStep_;
  bool cascadeRunning_ = false;
  bool cascadeStartPending_ = false;
  int cascadeStepMs_ = 0;
  int cascadeCellShown_ = -1;  // answered but its peers not yet updated

  Body body_ = Body::noPuzzle;
  bool landscape_ = false;
  QLabel* title_;
  QWidget* bar_;
  QWidget* bodyArea_;
  _GeneratingOverlay* generating_;
  _NoGame* noGame_;
  QWidget* gameBody_;
  _TopBar* topBar_;
  _LandscapeSidePanel* sidePanel_;
  QWidget* boardBox_;
  PuzzleGrid* grid_;
  Keypad* keypad_;
  DraggableKeypadLayout* landscapeLayout_ = nullptr;
  HintOverlay* hintCard_;
};
