// What the import, scan and share pages build alike: the page's colour, an
// app bar with a back button and a title, and a body that scrolls as one
// column centred in the window.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

// `rgb` at `opacity` (0 to 1).
QColor withOpacity(QRgb rgb, double opacity);

// Fills the background of `page` with `rgb`.
void setPageColour(QWidget* page, QRgb rgb);

// An app bar titled `title` whose back button (named `backName`) closes
// `page` on its navigator.
QWidget* makeBackBar(QWidget* page, const QString& title, const char* backName);

// Lays `page` out as `bar` over a scroll area that fills the rest, with
// `column` centred in it (the column's maximum width decides the margins).
void layOutScrollingPage(QWidget* page, QWidget* bar, QWidget* column);
