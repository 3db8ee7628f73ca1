// Writes the application icon (see app_icon_drawing.h) as a PNG file.
// Usage: make_app_icon <output.png>
#include <cstdio>

#include "tools/app_icon/app_icon_drawing.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_app_icon <output.png>\n");
    return 2;
  }
  if (!app_icon::drawAppIcon().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
