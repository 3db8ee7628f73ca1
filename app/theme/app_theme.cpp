/*
 * Builds the application's one theme from AppTheme's colour constants: a palette with every role
 * set alike in all colour groups, the body font, and a style sheet keyed on the dynamic properties
 * buttonKind and appBar. theme() builds these once, and apply() installs them together with the
 * Fusion style. setButtonKind and setAppBar set the property and re-polish the widget so that the
 * sheet's matching rules take hold.
 */
#include "app/theme/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Gives "#rrggbb"; any alpha in the colour is dropped, e.g. 0xFF4A3728 gives "#4a3728".
QString _css(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexRgb); }

// Alpha is written as 0–255, as Qt style sheets read it: 0.38 gives qRound(96.9) = 97, 0.12 gives
// 31, and 0.08 gives 20. The colour's own alpha is ignored.
QString _cssAlpha(QRgb rgb, double opacity) {
  const QColor c = QColor::fromRgba(rgb);
  return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(qRound(opacity * 255));
}

QPalette _palette() {
  QPalette palette;
  // The same colour in the Active, Inactive and Disabled groups, so a window losing focus keeps
  // its look.
  auto both = [&palette](QPalette::ColorRole role, QRgb rgb) {
    palette.setColor(QPalette::Active, role, QColor::fromRgba(rgb));
    palette.setColor(QPalette::Inactive, role, QColor::fromRgba(rgb));
    palette.setColor(QPalette::Disabled, role, QColor::fromRgba(rgb));
  };
  both(QPalette::Window, AppTheme::kPageBackground);
  both(QPalette::WindowText, AppTheme::kOnSurface);
  both(QPalette::Base, 0xFFFFFFFF);
  both(QPalette::AlternateBase, AppTheme::kSurfaceContainerHigh);
  both(QPalette::Text, AppTheme::kOnSurface);
  both(QPalette::Button, AppTheme::kSurfaceContainerHigh);
  both(QPalette::ButtonText, AppTheme::kOnSurface);
  both(QPalette::BrightText, 0xFFFFFFFF);
  both(QPalette::Highlight, AppTheme::kPrimary);
  both(QPalette::HighlightedText, AppTheme::kOnPrimary);
  both(QPalette::ToolTipBase, AppTheme::kInverseSurface);
  both(QPalette::ToolTipText, AppTheme::kInverseOnSurface);
  both(QPalette::PlaceholderText, AppTheme::kMutedText);
  both(QPalette::Link, AppTheme::kPrimary);
  both(QPalette::LinkVisited, AppTheme::kPrimary);
  both(QPalette::Light, 0xFFFFFFFF);
  both(QPalette::Midlight, AppTheme::kOutlineVariant);
  both(QPalette::Mid, AppTheme::kOutline);
  both(QPalette::Dark, AppTheme::kOnSurfaceVariant);
  both(QPalette::Shadow, 0xFF000000);
  // Disabled text is the text colour at 38 %.
  QColor disabled = QColor::fromRgba(AppTheme::kOnSurface);
  disabled.setAlphaF(0.38f);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, disabled);
  return palette;
}

QFont _font() {
  QFont font(AppTheme::kFontFamily);
  font.setPixelSize(AppTheme::kBodyPixelSize);
  // Lets font matching fall back to some sans-serif face when the named family is not installed.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// Buttons follow the scheme's button shapes: 40 px tall, fully rounded.
QString _styleSheet() {
  const QString brown = _css(AppTheme::kBrown);
  const QString disabledFill = _cssAlpha(AppTheme::kOnSurface, 0.12);
  const QString disabledText = _cssAlpha(AppTheme::kOnSurface, 0.38);
  const QString hoverTint = _cssAlpha(AppTheme::kPrimary, 0.08);
  QString css;
  // Every button with a buttonKind gets the shared shape; each kind then overrides colours and
  // padding. %5 (primary) colours both text and outlined buttons, and %4 greys the disabled text
  // of every kind. The filled hover is brown lightened by 25 %.
  css += QString(
             "QPushButton[buttonKind] { min-height: 40px; max-height: 40px; padding: 0px 24px; border-radius: 20px;"
             " font-weight: 500; border: none; background: transparent; }"
             "QPushButton[buttonKind=\"filled\"] { background: %1; color: white; }"
             "QPushButton[buttonKind=\"filled\"]:hover { background: %2; }"
             "QPushButton[buttonKind=\"filled\"]:disabled { background: %3; color: %4; }"
             "QPushButton[buttonKind=\"text\"] { color: %5; padding: 0px 12px; }"
             "QPushButton[buttonKind=\"destructive\"] { color: %6; padding: 0px 12px; }"
             "QPushButton[buttonKind=\"outlined\"] { color: %5; border: 1px solid %7; }"
             "QPushButton[buttonKind=\"text\"]:hover, QPushButton[buttonKind=\"destructive\"]:hover,"
             " QPushButton[buttonKind=\"outlined\"]:hover { background: %8; }"
             "QPushButton[buttonKind=\"text\"]:disabled, QPushButton[buttonKind=\"destructive\"]:disabled,"
             " QPushButton[buttonKind=\"outlined\"]:disabled { color: %4; }")
             .arg(brown, QColor::fromRgba(AppTheme::kBrown).lighter(125).name(), disabledFill, disabledText,
                  _css(AppTheme::kPrimary), _css(AppTheme::kDestructive), _css(AppTheme::kOutline), hoverTint);
  // Matches any widget whose appBar property is true. The hover overlay is white at 30/255, and
  // disabled icons are white at 97/255, the same 38 % used elsewhere.
  css += QString(
             "*[appBar=\"true\"] { background: %1; color: white; border: none; }"
             "*[appBar=\"true\"] QLabel { color: white; background: transparent; font-size: 20px; }"
             "*[appBar=\"true\"] QToolButton { color: white; background: transparent; border: none;"
             " border-radius: 20px; padding: 8px; }"
             "*[appBar=\"true\"] QToolButton:hover { background: rgba(255, 255, 255, 30); }"
             "*[appBar=\"true\"] QToolButton:disabled { color: rgba(255, 255, 255, 97); }")
             .arg(brown);
  // On focus the border grows from 1 px to 2 px while the padding shrinks from 8 px to 7 px, so
  // the text stays 9 px from the edge and does not move.
  css += QString(
             "QToolTip { background: %1; color: %2; border: none; padding: 4px 8px; }"
             // Input fields are outlined; a QTextBrowser (help pages) stays plain.
             "QLineEdit, QPlainTextEdit { background: transparent; border: 1px solid %3;"
             " border-radius: 4px; padding: 8px; selection-background-color: %4; }"
             "QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %4; padding: 7px; }")
             .arg(_css(AppTheme::kInverseSurface), _css(AppTheme::kInverseOnSurface), _css(AppTheme::kOutline),
                  _css(AppTheme::kPrimary));
  return css;
}

}  // namespace

const AppThemeData& AppTheme::theme() {
  // A function-local static: built on the first call, then the same object is returned to every
  // caller.
  static const AppThemeData data{_palette(), _font(), _styleSheet()};
  return data;
}

void AppTheme::apply(QApplication& application) {
  // If Fusion cannot be made, the current style stays and the palette, font and sheet are applied
  // to it.
  if (QStyle* fusion = QStyleFactory::create("Fusion")) application.setStyle(fusion);
  const AppThemeData& data = theme();
  QApplication::setPalette(data.palette);
  QApplication::setFont(data.font);
  application.setStyleSheet(data.styleSheet);
}

void AppTheme::setButtonKind(QPushButton* button, ButtonKind kind) {
  // Indexed by the enum's value, so the order must match ButtonKind's order (filled, text,
  // outlined, destructive); a new kind needs an entry here.
  static constexpr const char* kNames[] = {"filled", "text", "outlined", "destructive"};
  button->setProperty("buttonKind", kNames[static_cast<int>(kind)]);
  button->setCursor(Qt::PointingHandCursor);
  // Qt does not re-match style-sheet property selectors when a dynamic property changes;
  // unpolishing and polishing makes the new buttonKind rule apply.
  button->style()->unpolish(button);
  button->style()->polish(button);
}

QPushButton* AppTheme::makeButton(const QString& text, ButtonKind kind, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  setButtonKind(button, kind);
  return button;
}

QLabel* AppTheme::makeLabel(const QString& text, int pixelSize, QRgb color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  // Markup in the text shows as typed. The colour goes through the WindowText palette role, so the
  // style sheet's own rules still win, e.g. labels inside an app bar turn white.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
  label->setPalette(palette);
  return label;
}

void AppTheme::setAppBar(QWidget* bar) {
  bar->setProperty("appBar", true);
  // Without this a plain QWidget would not paint the sheet's brown background; the unpolish and
  // polish below apply the appBar rules at once.
  bar->setAttribute(Qt::WA_StyledBackground, true);
  bar->setMinimumHeight(kAppBarHeight);
  bar->style()->unpolish(bar);
  bar->style()->polish(bar);
}
