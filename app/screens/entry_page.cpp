/*
 * Free helpers that give a page its colour, an app bar with a back button, and a layout of that
 * bar above a scrolling, centred column. layOutScrollingPage installs the page's vertical layout,
 * so it needs a page that has no layout yet and a bar built beforehand, for example by
 * makeBackBar.
 */
#include "app/screens/entry_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/theme/app_theme.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/navigator.h"

QColor withOpacity(QRgb rgb, double opacity) {
  QColor colour = QColor::fromRgba(rgb);
  // QColor stores alpha as a float; `opacity` is narrowed to it unchanged.
  colour.setAlphaF(static_cast<float>(opacity));
  return colour;
}

void setPageColour(QWidget* page, QRgb rgb) {
  page->setAutoFillBackground(true);
  QPalette background = page->palette();
  background.setColor(QPalette::Window, QColor::fromRgba(rgb));
  page->setPalette(background);
}

QWidget* makeBackBar(QWidget* page, const QString& title, const char* backName) {
  auto* bar = new QWidget(page);
  AppTheme::setAppBar(bar);
  bar->setFixedHeight(AppTheme::kAppBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 0, 4, 0);
  QToolButton* back = makeAppBarButton(LineIcon::back, "Back", bar);
  back->setObjectName(backName);
  // The page is the connection's context, so the connection ends with the page. The navigator is
  // looked up at click time, and nothing happens without one.
  QObject::connect(back, &QToolButton::clicked, page, [page] {
    if (Navigator* navigator = Navigator::of(page)) navigator->close(page);
  });
  row->addWidget(back);
  row->addSpacing(12);
  row->addWidget(new QLabel(title, bar));
  row->addStretch(1);
  return bar;
}

void layOutScrollingPage(QWidget* page, QWidget* bar, QWidget* column) {
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* centring = new QWidget();
  auto* centred = new QHBoxLayout(centring);
  centred->setContentsMargins(0, 0, 0, 0);
  // With stretch 0 on the spacers and 1 on the column, the column takes all width up to its
  // maximum, and the spacers split only what is left beyond it.
  centred->addStretch(0);
  centred->addWidget(column, 1);
  centred->addStretch(0);
  scroll->setWidget(centring);
  // A transparent viewport lets the colour set by setPageColour show behind the body.
  scroll->viewport()->setAutoFillBackground(false);

  auto* rows = new QVBoxLayout(page);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  rows->addWidget(bar);
  rows->addWidget(scroll, 1);
}
