// A play journal: the latest play of a long game, written beside the game's
// file instead of the whole file.
//
// A long game's file is mostly history, thousands of undo steps that each
// hold a whole byte image: tens of megabytes, which every write of the file
// puts on disk again with its sync, while a move adds one step. So as a long
// game is played, each autosave writes only "<uuid>.kvrplay": the game's
// file text as SavedGame::toFileText makes it, but holding only the steps
// that the game's file does not, after a first line that names the state of
// the file it goes with (its revision, size and a digest of its bytes
// outside the stacks) and how many of that file's undo and redo steps the
// play keeps. The file's own
// steps are never written again, so a journal's size follows the play since
// the file was last written, not the history's length.
//
// The game file is written whole again when the journal grows large and
// when the play ends, and the journal is then removed. A start that finds a
// journal beside its game file (the program was stopped during a play)
// joins the two, but only to the very state of the file the journal names,
// and reads the result as the game before it writes it (GameFiles).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/game_file_text.h"

inline const QString kPlayJournalSuffix = QStringLiteral(".kvrplay");

// How many of the game file's undo and redo steps, the oldest first, a play
// keeps below its own; none keeps every one.
struct KeptSteps {
  std::optional<std::size_t> undo;
  std::optional<std::size_t> redo;
};

// What names one state of a game file exactly: its revision (raised by
// every whole write), its size and a digest of its bytes outside the stacks.
struct GameFileState {
  qint64 revision = 0;
  qsizetype size = 0;
  std::string digest;
  bool operator==(const GameFileState&) const = default;
};
// The state of the game file `text`, whose stacks stand at `spans`.
GameFileState gameFileStateOf(std::string_view text, const StackSpans& spans, qint64 revision);

// The journal of a play: the line naming the state of the game file it goes
// with and the steps of that file it keeps; then `gameText`, the play's file
// text with only the steps made on top of those.
QByteArray playJournalText(const GameFileState& file, const KeptSteps& kept, const QByteArray& gameText);

struct JoinedPlay {
  enum class Outcome {
    joined,   // `text` is the game file holding the play
    older,    // the journal goes with an older state of the file, which holds all of it
    stale,    // the journal goes with another state of the file
    damaged,  // the journal, or the file's stacks, cannot be read
  };
  Outcome outcome = Outcome::damaged;
  QByteArray text;
  StackSpans spans;  // where the stacks stand in `text`
  QString why;       // for the others
};

// The game file's text `file` with the play of `journal` in it: the play's
// fields and the steps kept of the file's, then the play's own. The text
// joined is checked no further: the caller reads it as the game it must be
// before it writes it anywhere.
JoinedPlay joinPlayJournal(std::string_view file, std::string_view journal);
