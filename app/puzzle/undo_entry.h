// One snapshot of the current game, taken before every undoable action: the
// whole puzzle byte image plus the play state around it. Entries are shared
// by reference between the current game's stacks and saved games, so the
// stacks hold them as UndoEntryRef and nobody changes one after it is made.
#pragma once

#include <QByteArray>

#include <memory>
#include <stdexcept>

#include <nlohmann/json_fwd.hpp>

#include "app/puzzle/puzzle_types.h"

struct UndoEntry {
  QByteArray bytes;  // the puzzle byte image at the time of the snapshot
  int selectedCell = -1;
  SudokuMarker marker = SudokuMarker::pen;
  bool digitAssistant = false;
  bool checkAnswer = false;

  // {"b": Base64 bytes, "s": selection, "m": marker index, "d": digit
  // assistant, "c": answer checking}, in that order.
  nlohmann::ordered_json toJson() const;
  // Reads the map toJson writes. "c" may be missing or null (answer checking
  // off); "m" is clamped to 0-3; a selection outside the board reads as no
  // selection. Throws UndoEntryError for a wrong type, a missing key or text
  // that is not Base64.
  static UndoEntry fromJson(const nlohmann::ordered_json& json);
  // An entry from the values of a stored map, read as fromJson reads them.
  static UndoEntry fromFields(QByteArray bytes, int selectedCell, int markerCode, bool digitAssistant,
                              bool checkAnswer);
};

using UndoEntryRef = std::shared_ptr<const UndoEntry>;

class UndoEntryError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};
