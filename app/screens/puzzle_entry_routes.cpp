/*
 * Routes an import screen's image and manual-entry requests to the photo crop page and the grid
 * editor.
 */
#include "app/screens/puzzle_entry_routes.h"

#include "app/screens/grid_editor_screen.h"
#include "app/screens/import_screen.h"
#include "app/screens/photo_crop_screen.h"

void openEntryScreensFrom(ImportScreen* screen, PuzzleEngine& engine, SavedGameStore& store) {
  static const char* const kConnected = "entryScreensConnected";
  // A dynamic property marks a screen as already wired, so a repeated call adds no second
  // connection and each request opens one page.
  if (!screen || screen->property(kConnected).toBool()) return;
  screen->setProperty(kConnected, true);
  QObject::connect(screen, &ImportScreen::imagePicked, screen, [screen, &engine, &store](const QByteArray& bytes) {
    pushPhotoCrop(screen, engine, store, bytes);
  });
  QObject::connect(screen, &ImportScreen::manualEntryRequested, screen,
                   [screen, &engine, &store] { pushGridEditor(screen, engine, store); });
}
