// The application's one theme: the colours with a fixed meaning that the
// screens name, the light scheme grown from the brown seed colour for
// everything else (dialogs, text buttons, fields, snack bars), the font, and
// the palette and style sheet that carry them. The root applies it once at
// start; screens then only pick a role for a button or an app bar.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QLabel;
class QPushButton;
class QWidget;

// How a push button looks: a filled brown button, a borderless text button,
// an outlined one, or a text button in the destructive colour.
enum class ButtonKind { filled, text, outlined, destructive };

struct AppThemeData {
  QPalette palette;
  QFont font;
  QString styleSheet;
};

class AppTheme {
 public:
  AppTheme() = delete;

  // Colours with a fixed meaning.
  static constexpr QRgb kPageBackground = 0xFFF5F0E8;   // every page; blank page of the help flip
  static constexpr QRgb kBrown = 0xFF4A3728;            // app bars, filled buttons, chips, badge pills, flip backdrop
  static constexpr QRgb kStrongText = 0xFF1A0A00;       // row titles, counters, ready counts
  static constexpr QRgb kMutedText = 0xFF8B7355;        // placeholders, badge text, empty-album texts, chevrons
  static constexpr QRgb kHighlight = 0xFFDDD5C5;        // last chosen row, thumbnail placeholder, "generating…" badge
  static constexpr QRgb kQueueBadge = 0xFFE8E0D0;       // badge of a queue that holds puzzles
  static constexpr QRgb kDestructive = 0xFFCC2200;      // the "Delete" action
  static constexpr QRgb kExemplarFrame = 0xFF1A4A8A;    // frame of the exemplar game in the grid
  static constexpr QRgb kSolvedBadge = 0xFFFF8C00;      // solved badge
  static constexpr QRgb kBugRed = 0xFFD32F2F;           // bug button, bug form's "Cancel", its error snack bars
  static constexpr double kBadgePillOpacity = 0.82;

  // The seed of the light scheme, and the scheme's roles the widgets use:
  // the Material 3 tonal-spot light scheme of that seed.
  static constexpr QRgb kSeed = 0xFF8B7355;
  static constexpr QRgb kPrimary = 0xFF805611;
  static constexpr QRgb kOnPrimary = 0xFFFFFFFF;
  static constexpr QRgb kPrimaryContainer = 0xFFFFDDB4;
  static constexpr QRgb kSecondaryContainer = 0xFFFBDEBC;
  static constexpr QRgb kOnSurface = 0xFF211B13;
  static constexpr QRgb kOnSurfaceVariant = 0xFF4F4539;
  static constexpr QRgb kSurfaceContainerHigh = 0xFFF3E6DA;  // dialogs and sheets
  static constexpr QRgb kOutline = 0xFF817567;
  static constexpr QRgb kOutlineVariant = 0xFFD3C4B4;
  static constexpr QRgb kInverseSurface = 0xFF362F27;        // snack bars, tooltips
  static constexpr QRgb kInverseOnSurface = 0xFFFCEFE2;
  static constexpr QRgb kError = 0xFFBA1A1A;
  static constexpr QRgb kScrim = 0x8A000000;  // black at 54 %, behind dialogs and sheets

  static constexpr const char* kFontFamily = "DejaVu Sans";
  static constexpr int kBodyPixelSize = 14;
  static constexpr int kAppBarHeight = 56;

  // The theme: palette, font and style sheet.
  static const AppThemeData& theme();
  // Applies the theme to the whole application (style, palette, font, style
  // sheet). The root calls it once, before the first page is built.
  static void apply(QApplication& application);

  // Roles the style sheet knows. A button keeps its role for its life.
  static void setButtonKind(QPushButton* button, ButtonKind kind);
  static QPushButton* makeButton(const QString& text, ButtonKind kind, QWidget* parent = nullptr);
  // A word-wrapped plain-text label in `pixelSize` px and `color`.
  static QLabel* makeLabel(const QString& text, int pixelSize, QRgb color, QWidget* parent = nullptr);
  // An app bar: brown background, white text and icons, no shadow. Works on
  // any container (a QToolBar or a QWidget holding labels and tool buttons).
  static void setAppBar(QWidget* bar);
};
