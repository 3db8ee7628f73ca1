// The share screen: an album game's starting puzzle as a share link, drawn
// as a QR code on a white card, with the link as selectable text and a
// button that copies it. Only the givens and the regions are shared, never
// the player's entries, marks or progress.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "app/models/saved_game.h"
#include "app/theme/app_theme.h"

class QrShareScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCodeSize = 240;  // the drawn code, quiet margin included
  static constexpr int kQuietMargin = 10;
  static constexpr int kIconSize = 48;  // the app icon over the middle of the code
  static constexpr QRgb kModuleColour = AppTheme::kStrongText;
  // Shown in place of the code when the game's puzzle cannot be read.
  static constexpr const char* kUnreadableMessage = "This puzzle cannot be shared: its game file could not be read.";

  explicit QrShareScreen(SavedGameRef game, QWidget* parent = nullptr);

  const SavedGameRef& game() const { return game_; }
  // The share link shown and encoded; empty when the game's puzzle bytes
  // cannot be read, and the page says so instead of drawing a code.
  const QString& payload() const { return payload_; }

 private:
  void _copyLink();

  SavedGameRef game_;
  QString payload_;
};

// A game's starting puzzle: for each cell its given digit (0 when the cell
// is not a given) and its region, read through a temporary engine handle.
struct SharedGrid {
  std::vector<int> clues;
  std::vector<int> groups;
};
// Throws PuzzleBytesError or std::out_of_range for bytes the bridge refuses.
SharedGrid extractSharedGrid(const SavedGame& game);

// The share link of a game's starting puzzle.
QString sharePayloadOf(const SavedGame& game);

// The QR code of `text` (error correction H, the smallest version that
// holds it) as the share screen draws it: `size` x `size` pixels with the
// quiet margin, dark square modules on a transparent background, and the
// app icon in the middle. A null image when the text does not fit a code.
QImage drawShareCode(const QString& text, int size = QrShareScreen::kCodeSize);
