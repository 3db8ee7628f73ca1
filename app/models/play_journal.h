// A play journal: the latest play of a long game, written beside the game's
// file instead of the whole file.
//
// A long game's file is mostly history, thousands of undo steps that each
// hold a whole byte image: tens of megabytes, which every write of the file
// puts on disk again with its sync, while a move adds one step. So as a long
// game is played, each autosave writes only "<uuid>.kvrplay": the game's
// file text as SavedGame::toFileText makes it, but holding only the steps
// that the game's file does not, after a first line that names the file it
// goes with (its size and a digest of its bytes outside the stacks) and how
// many of that file's undo and redo steps the play keeps. The file's own
// steps are never written again, so a journal's size follows the play since
// the file was last written, not the history's length.
//
// The game file is written whole again when the journal grows large and
// when the play ends, and the journal is then removed. A start that finds a
// journal beside its game file (the program was stopped during a play)
// joins the two into the game file before it reads the game.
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

// The journal of a play: the line naming the game file of `fileSize` bytes
// whose bytes outside the stacks have the digest `fileDigest`
// (digestOutsideStacks), and the steps of it kept; then `gameText`, the
// play's file text with only the steps made on top of those.
QByteArray playJournalText(qsizetype fileSize, const std::string& fileDigest, const KeptSteps& kept,
                           const QByteArray& gameText);

struct JoinedPlay {
  enum class Outcome {
    joined,   // `text` is the game file holding the play
    stale,    // the game file is not the one the journal was written for
    damaged,  // the journal cannot be read
  };
  Outcome outcome = Outcome::damaged;
  QByteArray text;
  StackSpans spans;  // where the stacks stand in `text`
  QString why;       // for stale and damaged
};

// The game file's text `file` with the play of `journal` in it: the play's
// fields and the steps kept of the file's, then the play's own. The text
// joined is checked no further; it is read as any game file is.
JoinedPlay joinPlayJournal(std::string_view file, std::string_view journal);
