/*
 * Gives the main window its title, a 560 x 800 size and a page-coloured background.
 */
#include "host/main_window.h"

#include <QPalette>

MainWindow::MainWindow() {
  setWindowTitle("Kivara");
  resize(560, 800);
  QPalette page = palette();
  page.setColor(QPalette::Window, QColor::fromRgba(0xFFF5F0E8));
  setPalette(page);
  // Without auto-fill, the palette's Window colour would not be painted behind the window's
  // content.
  setAutoFillBackground(true);
}
