// The theme: the colours with a fixed meaning, and what applying it does to
// pages, filled and text buttons, app bars and the font.
#include "app/theme/app_theme.h"

#include <QApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(AppTheme, FixedColoursHaveTheirValues) {
  // Each pair holds a theme constant and the ARGB value it must have; the alpha byte FF makes
  // every colour opaque.
  const std::pair<QRgb, QRgb> colours[] = {
      {AppTheme::kPageBackground, 0xFFF5F0E8}, {AppTheme::kBrown, 0xFF4A3728},
      {AppTheme::kStrongText, 0xFF1A0A00},     {AppTheme::kMutedText, 0xFF8B7355},
      {AppTheme::kHighlight, 0xFFDDD5C5},      {AppTheme::kQueueBadge, 0xFFE8E0D0},
      {AppTheme::kDestructive, 0xFFCC2200},    {AppTheme::kExemplarFrame, 0xFF1A4A8A},
      {AppTheme::kSolvedBadge, 0xFFFF8C00},    {AppTheme::kBugRed, 0xFFD32F2F},
      {AppTheme::kSeed, 0xFF8B7355},
  };
  // On failure the expected value is printed in hex, so the colour that differs can be read
  // directly.
  for (auto [constant, value] : colours) EXPECT_EQ(constant, value) << std::hex << value;
}

class AppliedTheme : public testing::Test {
 protected:
  // The theme is applied once to the application object for the whole suite, so every test below
  // sees the same palette and font.
  static void SetUpTestSuite() { AppTheme::apply(*qApp); }
  // grab renders the widget into a pixmap even on the offscreen platform, and pixel reads the ARGB
  // value at `at` in widget coordinates.
  static QRgb pixel(QWidget& widget, QPoint at) { return widget.grab().toImage().pixel(at); }
};

TEST_F(AppliedTheme, PagesFontAndPalette) {
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(palette.color(QPalette::Window).rgba(), AppTheme::kPageBackground);
  EXPECT_EQ(palette.color(QPalette::PlaceholderText).rgba(), AppTheme::kMutedText);
  EXPECT_EQ(QApplication::font().family(), "DejaVu Sans");
  EXPECT_EQ(QApplication::font().pixelSize(), AppTheme::kBodyPixelSize);
  QLabel label("Kivara");
  // The application font only names the family; QFontInfo reports the family that was actually
  // resolved, which matches only when the font is installed.
  EXPECT_EQ(QFontInfo(label.font()).family(), "DejaVu Sans") << "the font is installed";
  QWidget page;
  // Without auto-fill the widget paints no background, and the grabbed pixel would not show the
  // palette's Window colour.
  page.setAutoFillBackground(true);
  page.resize(50, 50);
  EXPECT_EQ(pixel(page, {25, 25}), AppTheme::kPageBackground);
}

TEST_F(AppliedTheme, FilledButtonsAreBrownWithWhiteTextAndTextButtonsHaveNoFill) {
  QWidget row;
  row.resize(400, 60);
  auto* layout = new QHBoxLayout(&row);
  QPushButton* filled = AppTheme::makeButton("Start Over", ButtonKind::filled);
  QPushButton* text = AppTheme::makeButton("Cancel", ButtonKind::text);
  layout->addWidget(text);
  layout->addWidget(filled);
  // Showing the row lets the layout place both buttons, so their geometry is set before the image
  // is grabbed.
  row.show();
  EXPECT_EQ(filled->height(), 40);
  const QImage image = row.grab().toImage();
  // This point lies inside the filled button near its top edge, clear of its label, where only the
  // fill colour shows.
  const QPoint filledEdge = filled->geometry().topLeft() + QPoint(22, 6);
  EXPECT_EQ(image.pixel(filledEdge), AppTheme::kBrown);
  // A point on the text button's left side shows the page colour, because text buttons paint no
  // fill of their own.
  EXPECT_EQ(image.pixel(text->geometry().topLeft() + QPoint(4, 20)), AppTheme::kPageBackground);
  // Some pixels of the filled button's label are white.
  bool white = false;
  // The inset keeps the scan off the button's edges, and the loops stop at the first white pixel
  // they find.
  const QRect inside = filled->geometry().adjusted(16, 8, -16, -8);
  for (int y = inside.top(); y < inside.bottom() && !white; ++y)
    for (int x = inside.left(); x < inside.right() && !white; ++x) white = image.pixel(x, y) == 0xFFFFFFFF;
  EXPECT_TRUE(white);
}

TEST_F(AppliedTheme, LabelsTakeTheirSizeAndColourAndWrap) {
  std::unique_ptr<QLabel> label(AppTheme::makeLabel("No puzzle loaded", 18, AppTheme::kMutedText));
  EXPECT_EQ(label->font().pixelSize(), 18);
  EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), AppTheme::kMutedText);
  EXPECT_TRUE(label->wordWrap());
  // Plain text keeps the label's text from ever being parsed as markup.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(AppliedTheme, AppBarIsBrownWithWhiteTitle) {
  QWidget bar;
  AppTheme::setAppBar(&bar);
  auto* layout = new QHBoxLayout(&bar);
  auto* title = new QLabel("Square X");
  layout->addWidget(title);
  bar.resize(300, AppTheme::kAppBarHeight);
  bar.show();
  const QImage image = bar.grab().toImage();
  // A corner pixel, clear of the title, shows the bar's fill.
  EXPECT_EQ(image.pixel(2, 2), AppTheme::kBrown);
  bool white = false;
  // The title is a child of the bar, so its geometry is in bar coordinates, the same coordinates
  // as the grabbed image.
  for (int y = title->y(); y < title->geometry().bottom() && !white; ++y)
    for (int x = title->x(); x < title->geometry().right() && !white; ++x) white = image.pixel(x, y) == 0xFFFFFFFF;
  EXPECT_TRUE(white) << "the title is written in white";
}

}  // namespace
