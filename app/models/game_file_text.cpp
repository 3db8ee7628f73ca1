#include "app/models/game_file_text.h"

#include <QByteArray>
#include <QCryptographicHash>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "app/models/game_file_json.h"
#include "app/puzzle/puzzle_ffi.h"

namespace {

// The bridge refuses any image shorter than 81 cell records of 64 bytes; its
// Base64 without padding is the shortest "b" the quick path below takes.
constexpr qsizetype kImageSize = 81 * 64;
constexpr qsizetype kImageBase64Size = kImageSize / 3 * 4;

[[noreturn]] void _refuse(const std::string& what) { throw UndoEntryError("undo stack: " + what); }

struct _Cursor {
  const char* p;
  const char* end;

  char peek() const { return p < end ? *p : '\0'; }
  void skipSpace() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  }
  bool take(char c) {
    if (p == end || *p != c) return false;
    ++p;
    return true;
  }
  bool take(std::string_view word) {
    if (end - p < static_cast<qsizetype>(word.size()) || std::memcmp(p, word.data(), word.size()) != 0) return false;
    p += word.size();
    return true;
  }
};

// Moves past the string whose opening quote is at the cursor; false when the
// text ends inside it. A quote is escaped when an odd number of backslashes
// stands before it.
bool _skipString(_Cursor& c) {
  const char* const first = c.p + 1;
  for (const char* q = first;; ++q) {
    q = static_cast<const char*>(std::memchr(q, '"', c.end - q));
    if (q == nullptr) return false;
    const char* escapes = q;
    while (escapes > first && escapes[-1] == '\\') --escapes;
    if ((q - escapes) % 2 == 0) {
      c.p = q + 1;
      return true;
    }
  }
}

bool _endsBareValue(char c) { return c == ',' || c == ']' || c == '}' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Moves past one value by its brackets and quotes alone; whether it is valid
// JSON is for the JSON reader to say.
bool _skipValue(_Cursor& c) {
  if (c.p == c.end) return false;
  if (*c.p == '"') return _skipString(c);
  if (*c.p == '{' || *c.p == '[') {
    int depth = 0;
    while (c.p < c.end) {
      const char ch = *c.p;
      if (ch == '"') {
        if (!_skipString(c)) return false;
        continue;
      }
      if (ch == '{' || ch == '[') ++depth;
      if ((ch == '}' || ch == ']') && --depth == 0) {
        ++c.p;
        return true;
      }
      ++c.p;
    }
    return false;
  }
  const char* const start = c.p;
  while (c.p < c.end && !_endsBareValue(*c.p)) ++c.p;
  return c.p > start;
}

// A JSON integer as the entry reader takes it (clamped into int). Anything
// else (a fraction, an exponent, leading zeros, more digits than 64 bits
// surely hold) is left to the JSON reader.
bool _takeInt(_Cursor& c, int& value) {
  const char* p = c.p;
  const bool negative = p < c.end && *p == '-';
  if (negative) ++p;
  const char* const digits = p;
  while (p < c.end && *p >= '0' && *p <= '9') ++p;
  const qsizetype count = p - digits;
  if (count == 0 || count > 18 || (count > 1 && *digits == '0')) return false;
  std::int64_t magnitude = 0;
  for (const char* d = digits; d < p; ++d) magnitude = magnitude * 10 + (*d - '0');
  value = static_cast<int>(std::clamp<std::int64_t>(negative ? -magnitude : magnitude, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
  c.p = p;
  return true;
}

bool _takeBool(_Cursor& c, bool& value) {
  if (c.take(std::string_view("true")))
    value = true;
  else if (c.take(std::string_view("false")))
    value = false;
  else
    return false;
  return true;
}

bool _isBase64(unsigned char ch) {
  return (ch | 0x20u) - 'a' < 26u || ch - unsigned('0') < 10u || ch == '+' || ch == '/';
}

// The first character at or after `p` that is not of the standard Base64
// alphabet, or `end`. The images are nearly all of a history file, so this
// runs over 16 characters at a time where the processor can: letters are
// matched case-blind (bit 0x20 set), and bytes from 0x80 up compare below
// every range as signed values.
const char* _firstNonBase64(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i caseBit = _mm_set1_epi8(0x20), beforeA = _mm_set1_epi8('a' - 1), afterZ = _mm_set1_epi8('z' + 1);
  const __m128i before0 = _mm_set1_epi8('0' - 1), after9 = _mm_set1_epi8('9' + 1);
  const __m128i plus = _mm_set1_epi8('+'), slash = _mm_set1_epi8('/');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lower = _mm_or_si128(v, caseBit);
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, beforeA), _mm_cmpgt_epi8(afterZ, lower));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, before0), _mm_cmpgt_epi8(after9, v));
    const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(v, plus), _mm_cmpeq_epi8(v, slash));
    const int good = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), sign));
    if (good != 0xFFFF) return p + std::countr_zero(static_cast<unsigned>(~good));
  }
#endif
  while (p < end && _isBase64(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// One entry exactly as the game writer writes it: {"b":…,"s":…,"m":…,"d":…}
// with an optional "c", no spaces, "b" a whole image's unpadded Base64. Any
// other spelling returns false with the cursor unmoved, for the JSON reader.
bool _takeWrittenEntry(_Cursor& c, UndoEntry* out) {
  _Cursor at = c;
  if (!at.take(std::string_view(R"({"b":")"))) return false;
  const char* const base64 = at.p;
  const char* const close = _firstNonBase64(base64, at.end);
  const qsizetype length = close - base64;
  if (close == at.end || *close != '"' || length < kImageBase64Size || length % 4 != 0) return false;
  at.p = close + 1;
  int selected = -1, marker = 0;
  bool digitAssistant = false, checkAnswer = false;
  if (!at.take(std::string_view(R"(,"s":)")) || !_takeInt(at, selected) || !at.take(std::string_view(R"(,"m":)")) ||
      !_takeInt(at, marker) || !at.take(std::string_view(R"(,"d":)")) || !_takeBool(at, digitAssistant))
    return false;
  if (at.take(std::string_view(R"(,"c":)")) && !at.take(std::string_view("null")) && !_takeBool(at, checkAnswer))
    return false;
  if (!at.take('}')) return false;
  if (out)
    *out = UndoEntry::fromFields(QByteArray::fromBase64(QByteArray::fromRawData(base64, length)), selected, marker,
                                 digitAssistant, checkAnswer);
  c = at;
  return true;
}

// Any other entry, read by the JSON reader and the entry's own reader.
UndoEntry _readEntryAsJson(_Cursor& c) {
  const char* const start = c.p;
  if (c.peek() != '{') _refuse("an item is not a map");
  if (!_skipValue(c)) _refuse("the text ends inside an entry");
  UndoEntry entry = UndoEntry::fromJson(readJsonText(std::string_view(start, c.p - start), kUndoEntryJson));
  if (entry.bytes.size() < kImageSize) _refuse("an image holds fewer than 5184 bytes");
  return entry;
}

// Reads the array at the cursor. With `out`, builds its entries, each image
// checked by the bridge; without, only checks them as the top says.
void _scanStack(_Cursor& c, std::vector<UndoEntryRef>* out) {
  if (!c.take('[')) _refuse("not a list");
  c.skipSpace();
  if (c.take(']')) return;
  for (;;) {
    c.skipSpace();
    UndoEntry entry;
    if (!_takeWrittenEntry(c, out ? &entry : nullptr)) entry = _readEntryAsJson(c);
    if (out) {
      if (const std::optional<QString> problem = puzzleBytesProblem(entry.bytes))
        _refuse("an image refused: " + problem->toStdString());
      out->push_back(std::make_shared<const UndoEntry>(std::move(entry)));
    }
    c.skipSpace();
    if (c.take(',')) continue;
    if (c.take(']')) return;
    _refuse("not valid JSON after an entry");
  }
}

}  // namespace

std::optional<StackSpans> findCheckedStacks(std::string_view text) {
  _Cursor c{text.data(), text.data() + text.size()};
  c.take(std::string_view("\xEF\xBB\xBF"));  // a byte-order mark, which the JSON reader passes over too
  c.skipSpace();
  if (!c.take('{')) return std::nullopt;
  StackSpans spans;
  bool seenUndo = false, seenRedo = false;
  c.skipSpace();
  if (c.take('}')) return spans;
  for (;;) {
    c.skipSpace();
    if (c.peek() != '"') return std::nullopt;
    const char* const keyStart = c.p + 1;
    if (!_skipString(c)) return std::nullopt;
    const std::string_view key(keyStart, c.p - 1 - keyStart);
    if (key.find('\\') != std::string_view::npos) return std::nullopt;
    c.skipSpace();
    if (!c.take(':')) return std::nullopt;
    c.skipSpace();
    const bool undo = key == "undoStack", redo = key == "redoStack";
    if ((undo && seenUndo) || (redo && seenRedo)) return std::nullopt;
    seenUndo |= undo;
    seenRedo |= redo;
    const char* const value = c.p;
    if (!_skipValue(c)) return std::nullopt;
    if ((undo || redo) && *value == '[')
      (undo ? spans.undo : spans.redo) = TextSpan{value - text.data(), c.p - text.data()};
    c.skipSpace();
    if (c.take(',')) continue;
    if (!c.take('}')) return std::nullopt;
    // Only now that no stack key stands twice (the JSON reader keeps the
    // last copy, and judges such a file) are the stacks checked.
    for (const std::optional<TextSpan>& span : {spans.undo, spans.redo}) {
      if (!span) continue;
      const std::string_view array = span->of(text);
      _Cursor stack{array.data(), array.data() + array.size()};
      _scanStack(stack, nullptr);
      if (stack.p != stack.end) _refuse("text after the list");
    }
    return spans;
  }
}

std::vector<TextSpan> partsOutsideStacks(qsizetype size, const StackSpans& spans) {
  std::vector<TextSpan> cuts;
  for (const std::optional<TextSpan>& span : {spans.undo, spans.redo})
    if (span) cuts.push_back(*span);
  std::sort(cuts.begin(), cuts.end(), [](const TextSpan& a, const TextSpan& b) { return a.begin < b.begin; });
  std::vector<TextSpan> parts;
  qsizetype at = 0;
  for (const TextSpan& cut : cuts) {
    parts.push_back({at, cut.begin});
    at = cut.end;
  }
  parts.push_back({at, size});
  return parts;
}

namespace {

std::string _joinOutsideStacks(const std::vector<std::string_view>& parts) {
  std::string outside;
  std::size_t size = 2 * (parts.size() - 1);
  for (std::string_view part : parts) size += part.size();
  outside.reserve(size);
  for (std::size_t i = 0; i < parts.size(); ++i) outside.append(i > 0 ? "[]" : "").append(parts[i]);
  return outside;
}

}  // namespace

std::string textOutsideStacks(std::string_view text, const StackSpans& spans) {
  std::vector<std::string_view> parts;
  for (const TextSpan& part : partsOutsideStacks(static_cast<qsizetype>(text.size()), spans))
    parts.push_back(part.of(text));
  return _joinOutsideStacks(parts);
}

// The digest is of the text textOutsideStacks makes, taken part by part:
// the parts beside a hostile file's stacks can be most of its size.
std::string digestOutsideStacks(std::string_view text, const StackSpans& spans) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  bool first = true;
  for (const TextSpan& part : partsOutsideStacks(static_cast<qsizetype>(text.size()), spans)) {
    if (!std::exchange(first, false)) hash.addData(QByteArrayView("[]"));
    const std::string_view bytes = part.of(text);
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  return hash.result().toHex().toStdString();
}

std::optional<LeadingEntries> leadingEntries(std::string_view array, std::optional<std::size_t> count) {
  _Cursor c{array.data(), array.data() + array.size()};
  if (!c.take('[')) return std::nullopt;
  LeadingEntries leading{array.substr(0, 1), 0};
  c.skipSpace();
  if (c.peek() == ']') return count.value_or(0) == 0 ? std::optional(leading) : std::nullopt;
  for (;;) {
    if (count && leading.count == *count) return leading;
    c.skipSpace();
    if (!_skipValue(c)) return std::nullopt;
    ++leading.count;
    leading.text = array.substr(0, static_cast<std::size_t>(c.p - array.data()));
    c.skipSpace();
    if (c.take(',')) continue;
    if (c.peek() == ']' && !count) return leading;
    return count && leading.count == *count && c.peek() == ']' ? std::optional(leading) : std::nullopt;
  }
}

std::string joinedStack(const LeadingEntries& leading, std::string_view more) {
  std::string joined(leading.text);
  const std::size_t open = more.find('[');
  std::string_view rest = open == std::string_view::npos ? std::string_view("]") : more.substr(open + 1);
  const std::size_t first = rest.find_first_not_of(" \t\r\n");
  const bool moreIsEmpty = first == std::string_view::npos || rest[first] == ']';
  if (leading.count > 0 && !moreIsEmpty) joined += ',';
  if (moreIsEmpty) rest = "]";
  return joined.append(rest);
}

std::vector<UndoEntryRef> buildStackFromText(std::string_view array) {
  _Cursor c{array.data(), array.data() + array.size()};
  std::vector<UndoEntryRef> entries;
  _scanStack(c, &entries);
  if (c.p != c.end) _refuse("text after the list");
  return entries;
}

StackTexts stackTextsIn(std::string_view text, const StackSpans& spans) {
  StackTexts stacks;
  if (spans.undo) stacks.undo = spans.undo->of(text);
  if (spans.redo) stacks.redo = spans.redo->of(text);
  return stacks;
}
