// A game file's JSON read without a JSON tree of its whole text.
//
// The readers of a game file look at a few dozen of its values: the game's
// fields, its origin's, each undo entry's. A JSON tree of the whole text
// costs tens of times the text's size when the text is made of many small
// values (millions of empty objects take gigabytes) or nests deeply, and a
// damaged or hostile file can be made of nothing else. This reader checks
// the whole text by the rules of the JSON reader the files were always read
// with (RFC 8259 and UTF-8 as nlohmann's parser takes them, a number that
// overflows a double refused, nothing but white space after the value) and
// builds only the values a shape names; every other value is checked and
// passed over at the cost of one byte a level of nesting. Whatever a reader
// asks of the values built (a key, its type, its value, an array's length
// or the types of its items) it is told exactly as by the whole tree.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A text that is not JSON.
class JsonTextError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// What of a value a reader looks at. A string, number, true, false or null
// is always built as it is; an object or array is built as the shape says
// when the shape is of its kind, else as an empty one of its kind.
struct JsonShape {
  enum class Kind { scalar, object, array };
  Kind kind = Kind::scalar;
  // An object's members read, each by its shape: the last copy of a key
  // given twice (which the JSON reader keeps); other keys are passed over.
  std::vector<std::pair<std::string, const JsonShape*>> members;
  // An array's items, each by this shape: the first `maxItems`, and after
  // them only the first item of each JSON type, so that a reader that asks
  // for the first items, whether there are more, or whether all items are of
  // one type has the same answer.
  const JsonShape* items = nullptr;
  std::size_t maxItems = 0;

  const JsonShape* member(std::string_view key) const;
};

// A scalar shape: the value as it is, or an empty object or array.
extern const JsonShape kJsonScalar;
// The fields of an undo entry (UndoEntry::fromJson).
extern const JsonShape kUndoEntryJson;

// Reads one JSON text from its start, value by value.
class JsonReader {
 public:
  // A byte-order mark at the very start is passed over, as by the JSON reader.
  explicit JsonReader(std::string_view text);

  // The next value, built as `shape` says.
  nlohmann::ordered_json read(const JsonShape& shape);
  // Checks the next value and moves past it.
  void skip();
  // Whether the next value is an object (an array).
  bool atObject();
  bool atArray();
  // Moves into the object (array) that is the next value.
  void enterObject();
  void enterArray();
  // Moves to the next member of the object entered last, its key in `key`,
  // and to its value (the next value); false once the object has ended.
  bool nextMember(std::string& key);
  // Moves to the next item of the array entered last; false once it ended.
  bool nextItem();
  // Requires the text to end, but for white space.
  void finish();

 private:
  [[noreturn]] void _bad(const char* what) const;
  void _space();
  bool _take(char c);
  void _expect(char c, const char* what);
  void _string(std::string* out);
  void _escape(std::string* out);
  void _utf8();
  nlohmann::ordered_json _number(bool build);
  void _literal(std::string_view word);
  nlohmann::ordered_json _scalar(bool build);
  // Moves past the comma before the next member or item of the container
  // entered last; false, past its closing `close`, once it has ended.
  bool _next(char close, const char* what);

  const char* begin_;
  const char* p_;
  const char* end_;
  std::vector<bool> firsts_;  // of each container entered: no member or item read yet
};

// The whole `text` read as one value by `shape`. Throws JsonTextError.
nlohmann::ordered_json readJsonText(std::string_view text, const JsonShape& shape);
