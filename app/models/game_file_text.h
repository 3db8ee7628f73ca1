// A game file's undo and redo stacks read straight from its text.
//
// A played game's file is mostly history: every entry carries a whole byte
// image in Base64, and a long game holds thousands of them. The album needs
// none of it until a game is opened, so the file reader finds where the two
// stacks stand in the text and checks them there, without a JSON tree and
// without decoding an image; the entries are built from the same text when
// the game is opened. The check at reading refuses every stack the JSON
// reader of a game would refuse (invalid JSON, an item that is not an undo
// entry, Base64 that does not decode to a whole image) except one whose
// decoded image the bridge refuses: that is found when the entries are built.
#pragma once

#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/puzzle/undo_entry.h"

// The bytes [begin, end) of a file's text.
struct TextSpan {
  qsizetype begin = 0;
  qsizetype end = 0;

  std::string_view of(std::string_view text) const { return text.substr(begin, end - begin); }
  bool operator==(const TextSpan&) const = default;
};

// Where the top-level "undoStack" and "redoStack" arrays stand. A stack that
// is absent, null or not an array has no span; the JSON reader judges it.
struct StackSpans {
  std::optional<TextSpan> undo;
  std::optional<TextSpan> redo;
};

// The two stacks as JSON array texts, as they stand in a game file.
struct StackTexts {
  std::string undo = "[]";
  std::string redo = "[]";
};
// The stacks' array texts of a file's text; "[]" for a stack without a span.
StackTexts stackTextsIn(std::string_view text, const StackSpans& spans);

// Finds both stacks of a game file's text and checks every entry (see the
// top). None when the text is not laid out the way this reader follows (a
// top-level key written with escapes, a stack key given twice, text that is
// not an object or ends early): the caller then reads the file as a whole
// JSON text. A stack is checked only once the whole layout is known, so
// that a file this reader passes to the JSON reader is judged there alone.
// Throws UndoEntryError, or JsonTextError (game_file_json.h), for a stack
// that no game file may hold.
std::optional<StackSpans> findCheckedStacks(std::string_view text);

// The parts of a text of `size` bytes outside its stacks, in order: before,
// between and after them.
std::vector<TextSpan> partsOutsideStacks(qsizetype size, const StackSpans& spans);

// The text with each stack's array replaced by "[]": the game's other
// fields (and whatever else the file holds beside them).
std::string textOutsideStacks(std::string_view text, const StackSpans& spans);

// A digest of the bytes outside the stacks that names them in a file that
// another run reads: the same in every run and build (SHA-256, in hex).
std::string digestOutsideStacks(std::string_view text, const StackSpans& spans);

// The first entries of a stack's array text: the text from its opening
// bracket to the end of the last of them (no comma after it), and how many
// they are.
struct LeadingEntries {
  std::string_view text;
  std::size_t count = 0;
};
// The first `count` entries of `array`, or all of them for none. None when
// the array holds fewer entries, or is no list of values.
std::optional<LeadingEntries> leadingEntries(std::string_view array, std::optional<std::size_t> count);
// The array text of the `leading` entries followed by those of the array
// text `more`.
std::string joinedStack(const LeadingEntries& leading, std::string_view more);

// The entries of one stack's array text (a span found above), each image
// checked by the bridge. Throws UndoEntryError for any entry that cannot be
// built, or JsonTextError.
std::vector<UndoEntryRef> buildStackFromText(std::string_view array);
