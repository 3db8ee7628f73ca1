// The colours of every board picture: the game board, the grid editor's grid
// and palettes, the album thumbnails and the import preview. Colours the
// theme already names are the theme's; the rest are the board's own. Plain
// constants, so the thumbnail renderer (which runs on worker threads, apart
// from any widget) reads them too.
#pragma once

#include <QRgb>

#include <array>

#include "app/theme/app_theme.h"

namespace board_colors {

constexpr QRgb kGivenDigit = AppTheme::kStrongText;
constexpr QRgb kUserDigit = AppTheme::kExemplarFrame;  // also the grid editor's selection
constexpr QRgb kWrongDigit = AppTheme::kDestructive;
constexpr QRgb kCandidate = 0xFF3A5A7A;
constexpr QRgb kThinLine = AppTheme::kMutedText;
constexpr QRgb kThickLine = AppTheme::kBrown;  // region borders and the frame
constexpr QRgb kBoardBackground = AppTheme::kPageBackground;
constexpr QRgb kDiagonal = 0x30C89040;  // amber at alpha 48
constexpr QRgb kFlipBackdrop = AppTheme::kBrown;
constexpr QRgb kEmptyMaskOdd = 0xFFA8A49C;
constexpr QRgb kEmptyMaskEven = 0xFFD0CCC4;
constexpr QRgb kHighlightTint = 0xFFFFEAD4;
constexpr QRgb kDimTint = 0xFFCCC8BB;

// The hints drawn over the board (and the hint card's step texts): the
// cells of a hint, the links of a chain, eliminations and the amber marks.
constexpr QRgb kHintBlue = 0xFF1A8AE0;
constexpr QRgb kChainBlue = 0xFF1A6AE0;
constexpr QRgb kHintRed = AppTheme::kDestructive;
constexpr QRgb kHintAmber = 0xFFFFB300;

// Region colours by colour index 0-3; the board, the thumbnails and the grid
// editor all paint a region with the entry of its colour index.
constexpr std::array<QRgb, 4> kRegionPalette = {0xFFBED4EC, 0xFFB8D4B4, 0xFFEABCBC, 0xFFE0D09C};

// The grid editor: cells of no region yet, and the eraser swatch.
constexpr QRgb kUnassignedFill = 0xFFEDEAE2;
constexpr QRgb kEraserFill = AppTheme::kHighlight;

// The import preview's lighter region colours by colour index, and the tint
// of its diagonals.
constexpr std::array<QRgb, 4> kPreviewRegionPalette = {0xFFD5E8D4, 0xFFDAE8FC, 0xFFF8CECC, 0xFFFFF2CC};
constexpr QRgb kPreviewDiagonal = AppTheme::kHighlight;

}  // namespace board_colors
