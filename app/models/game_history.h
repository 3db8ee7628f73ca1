// The undo and redo stacks of an album game. A game made in memory holds its
// entries; a game read from its file leaves them there, remembering only the
// file's revision and where the stacks stand in it, so a long history costs
// the album no memory. Only the album's owner of the game files reads them
// back (GameFiles), and it alone knows whether the file still stands at that
// revision. A history is a value: it never changes once made.
#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/models/game_file_text.h"
#include "app/puzzle/undo_entry.h"

class GameHistory {
 public:
  struct Stacks {
    std::vector<UndoEntryRef> undo;
    std::vector<UndoEntryRef> redo;
  };

  // A history left in its game file: the file's revision (raised by every
  // whole write of it), its size, and the stacks' spans in it (none for an
  // absent or empty-by-default stack).
  struct InFile {
    qint64 revision = 0;
    qsizetype fileSize = 0;
    StackSpans spans;
    // The digest of the file's bytes outside its stacks, when known: with
    // the size it tells the file from other bytes of the same revision (a
    // file without one is revision 0, whatever it holds).
    std::string digest;
  };

  // The moves made while the history in the file `base` is still being
  // built: every undo step of the file stands below them, and the file's
  // redo steps stay only while no move was made (a move clears the redo
  // steps, and undo and redo wait for the build).
  struct Building {
    InFile base;
    std::vector<UndoEntryRef> top;
  };

  using State = std::variant<Stacks, InFile, Building>;

  explicit GameHistory(State state) : state_(std::move(state)) {}

  const State& state() const { return state_; }
  // The entries, for a history that holds them; null otherwise.
  const Stacks* held() const { return std::get_if<Stacks>(&state_); }
  // The file the history stands on, wholly (InFile) or below the moves made
  // since (Building); none for a held history.
  std::optional<InFile> file() const;
  bool building() const { return std::holds_alternative<Building>(state_); }
  // The size of the file a stored history stands in; 0 for a held one.
  qsizetype fileSize() const;

 private:
  State state_;
};

using GameHistoryRef = std::shared_ptr<const GameHistory>;
