// The import screen's two doors to other ways of entering a puzzle: "From
// image" opens the photo crop screen with the picture the user picked, and
// "Enter manually" opens the grid editor on an empty grid. Both pages open
// over the import screen.
#pragma once

class ImportScreen;
class PuzzleEngine;
class SavedGameStore;

// Opens those pages on the import screen's requests. Connecting the same
// screen again changes nothing, so every place that opens an import screen
// may call it.
void openEntryScreensFrom(ImportScreen* screen, PuzzleEngine& engine, SavedGameStore& store);
