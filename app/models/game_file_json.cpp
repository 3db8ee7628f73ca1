#include "app/models/game_file_json.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <system_error>

using nlohmann::ordered_json;

const JsonShape kJsonScalar{};
const JsonShape kUndoEntryJson{.kind = JsonShape::Kind::object,
                               .members = {{"b", &kJsonScalar},
                                           {"s", &kJsonScalar},
                                           {"m", &kJsonScalar},
                                           {"d", &kJsonScalar},
                                           {"c", &kJsonScalar}}};

const JsonShape* JsonShape::member(std::string_view key) const {
  for (const auto& [name, shape] : members)
    if (name == key) return shape;
  return nullptr;
}

namespace {

bool _isDigit(char c) { return c >= '0' && c <= '9'; }

int _hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

void _appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The first byte at or after `p` that ends a plain run of a string: a
// quote, a backslash, a control character or a byte from 0x80 up (these two
// are the bytes below 0x20 as signed values). Strings are nearly all of a
// file's bytes, so this looks at 16 at a time where the processor can.
const char* _endOfPlainRun(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                      _mm_cmplt_epi8(v, space));
    if (const int mask = _mm_movemask_epi8(stop)) return p + std::countr_zero(static_cast<unsigned>(mask));
  }
#endif
  while (p < end && *p != '"' && *p != '\\' && static_cast<signed char>(*p) >= 0x20) ++p;
  return p;
}

// The decimal exponent of a number's first significant digit and its
// significant digits (at most `keep`), or none for a number that is zero.
struct _Significant {
  std::int64_t exponent = 0;
  std::string digits;
};
std::optional<_Significant> _significant(std::string_view token, std::size_t keep) {
  std::size_t i = token[0] == '-' ? 1 : 0;
  _Significant s;
  std::int64_t point = 0;  // the digits before the point, less the leading zeros
  bool leading = true;
  for (; i < token.size() && _isDigit(token[i]); ++i) {
    if (leading && token[i] == '0') continue;
    leading = false;
    ++point;
    if (s.digits.size() < keep) s.digits += token[i];
  }
  if (i < token.size() && token[i] == '.') {
    for (++i; i < token.size() && _isDigit(token[i]); ++i) {
      if (leading && token[i] == '0') {
        --point;
        continue;
      }
      leading = false;
      if (s.digits.size() < keep) s.digits += token[i];
    }
  }
  if (leading) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < token.size()) {  // 'e' or 'E'
    ++i;
    const bool negative = token[i] == '-';
    if (token[i] == '-' || token[i] == '+') ++i;
    for (; i < token.size(); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (token[i] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  s.exponent = point - 1 + exponent;
  return s;
}

// The double a number token stands for, as strtod makes it; none when it
// overflows (the JSON reader refuses such a number). A token too long for
// a quick conversion is converted from its first 800 significant digits,
// which decide every double but at the very edge of its range.
std::optional<double> _double(std::string_view token) {
  constexpr std::size_t kLong = 1024;
  double value = 0.0;
  std::errc ec;
  std::optional<_Significant> s;
  if (token.size() <= kLong) {
    ec = std::from_chars(token.data(), token.data() + token.size(), value).ec;
    if (ec == std::errc()) return value;
    s = _significant(token, 0);
  } else {
    s = _significant(token, 800);
    if (!s) return token[0] == '-' ? -0.0 : 0.0;
    std::string shortened = token[0] == '-' ? "-" : "";
    shortened.append(s->digits.substr(0, 1));
    if (s->digits.size() > 1) shortened.append(".").append(s->digits.substr(1));
    shortened.append("e").append(std::to_string(s->exponent));
    ec = std::from_chars(shortened.data(), shortened.data() + shortened.size(), value).ec;
    if (ec == std::errc()) return value;
  }
  // Out of range: too large, or so small that strtod gives zero.
  if (s && s->exponent > 0) return std::nullopt;
  return token[0] == '-' ? -0.0 : 0.0;
}

}  // namespace

JsonReader::JsonReader(std::string_view text)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {
  if (!text.empty() && static_cast<unsigned char>(text[0]) == 0xEF) {
    if (text.substr(0, 3) != "\xEF\xBB\xBF") _bad("a broken byte-order mark");
    p_ += 3;
  }
}

void JsonReader::_bad(const char* what) const {
  throw JsonTextError("not JSON: " + std::string(what) + " at byte " + std::to_string(p_ - begin_));
}

void JsonReader::_space() {
  while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
}

bool JsonReader::_take(char c) {
  if (p_ == end_ || *p_ != c) return false;
  ++p_;
  return true;
}

void JsonReader::_expect(char c, const char* what) {
  if (!_take(c)) _bad(what);
}

// A multi-byte UTF-8 sequence at the cursor, as RFC 3629 allows it: no
// overlong form, no surrogate, nothing past U+10FFFF.
void JsonReader::_utf8() {
  const auto byte = [this](std::ptrdiff_t i) { return p_ + i < end_ ? static_cast<unsigned char>(p_[i]) : 0u; };
  const unsigned lead = byte(0);
  unsigned low = 0x80, high = 0xBF;
  int length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    _bad("invalid UTF-8");
  }
  if (byte(1) < low || byte(1) > high) _bad("invalid UTF-8");
  for (int i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) _bad("invalid UTF-8");
  p_ += length;
}

void JsonReader::_escape(std::string* out) {
  ++p_;  // the backslash
  if (p_ == end_) _bad("the text ends in an escape");
  const char c = *p_++;
  const char* const kPlain = "\"\\/bfnrt";
  const char* const kMeaning = "\"\\/\b\f\n\r\t";
  if (const char* plain = std::strchr(kPlain, c); plain && c != '\0') {
    if (out) *out += kMeaning[plain - kPlain];
    return;
  }
  if (c != 'u') _bad("an invalid escape");
  const auto hex4 = [this]() -> std::uint32_t {
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = p_ < end_ ? _hexValue(*p_) : -1;
      if (digit < 0) _bad("an invalid \\u escape");
      code = code * 16 + static_cast<std::uint32_t>(digit);
      ++p_;
    }
    return code;
  };
  std::uint32_t code = hex4();
  if (code >= 0xDC00 && code <= 0xDFFF) _bad("a low surrogate alone");
  if (code >= 0xD800 && code <= 0xDBFF) {
    if (!_take('\\') || !_take('u')) _bad("a high surrogate alone");
    const std::uint32_t low = hex4();
    if (low < 0xDC00 || low > 0xDFFF) _bad("a high surrogate alone");
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }
  if (out) _appendUtf8(*out, code);
}

void JsonReader::_string(std::string* out) {
  _expect('"', "not a text");
  for (;;) {
    const char* const run = p_;
    p_ = _endOfPlainRun(p_, end_);
    if (out) out->append(run, static_cast<std::size_t>(p_ - run));
    if (p_ == end_) _bad("the text ends in a string");
    const unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      return;
    }
    if (c == '\\') {
      _escape(out);
    } else if (c < 0x20) {
      _bad("a control character in a string");
    } else {
      const char* const sequence = p_;
      _utf8();
      if (out) out->append(sequence, static_cast<std::size_t>(p_ - sequence));
    }
  }
}

// A number as the JSON reader makes it: an integer of 64 bits (signed when
// negative, else unsigned) where it fits, else a double.
ordered_json JsonReader::_number(bool build) {
  const char* const start = p_;
  _take('-');
  if (p_ == end_ || !_isDigit(*p_)) _bad("not a value");
  if (!_take('0'))
    while (p_ < end_ && _isDigit(*p_)) ++p_;
  bool integer = true;
  const auto digits = [this](const char* what) {
    const char* const first = p_;
    while (p_ < end_ && _isDigit(*p_)) ++p_;
    if (p_ == first) _bad(what);
  };
  if (_take('.')) {
    integer = false;
    digits("no digit after a decimal point");
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    integer = false;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    digits("no digit in an exponent");
  }
  if (integer) {
    if (*start == '-') {
      std::int64_t value = 0;
      if (std::from_chars(start, p_, value).ec == std::errc()) return build ? ordered_json(value) : ordered_json();
    } else {
      std::uint64_t value = 0;
      if (std::from_chars(start, p_, value).ec == std::errc()) return build ? ordered_json(value) : ordered_json();
    }
  }
  const std::optional<double> value = _double(std::string_view(start, static_cast<std::size_t>(p_ - start)));
  if (!value) _bad("a number too large");
  return build ? ordered_json(*value) : ordered_json();
}

void JsonReader::_literal(std::string_view word) {
  if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
    _bad("not a value");
  p_ += word.size();
}

ordered_json JsonReader::_scalar(bool build) {
  if (p_ == end_) _bad("the text ends before a value");
  switch (*p_) {
    case '"': {
      if (!build) {
        _string(nullptr);
        return {};
      }
      std::string text;
      _string(&text);
      return ordered_json(std::move(text));
    }
    case 't':
      _literal("true");
      return true;
    case 'f':
      _literal("false");
      return false;
    case 'n':
      _literal("null");
      return nullptr;
    default:
      return _number(build);
  }
}

bool JsonReader::atObject() {
  _space();
  return p_ < end_ && *p_ == '{';
}

bool JsonReader::atArray() {
  _space();
  return p_ < end_ && *p_ == '[';
}

void JsonReader::enterObject() {
  _space();
  _expect('{', "not an object");
  firsts_.push_back(true);
}

void JsonReader::enterArray() {
  _space();
  _expect('[', "not an array");
  firsts_.push_back(true);
}

bool JsonReader::_next(char close, const char* what) {
  _space();
  const bool first = firsts_.back();
  firsts_.back() = false;
  if (_take(close)) {
    firsts_.pop_back();
    return false;
  }
  if (!first) _expect(',', what);
  return true;
}

bool JsonReader::nextMember(std::string& key) {
  if (!_next('}', "no comma or brace after a member")) return false;
  _space();
  key.clear();
  _string(&key);
  _space();
  _expect(':', "no colon after a key");
  return true;
}

bool JsonReader::nextItem() { return _next(']', "no comma or bracket after an item"); }

// Checks one value without building it: the containers it is inside are
// kept as one byte each, so that depth costs no more than the text.
void JsonReader::skip() {
  std::string open;  // '{' or '[' of each container the cursor is in, innermost last
  const auto key = [this] {
    _space();
    _string(nullptr);
    _space();
    _expect(':', "no colon after a key");
  };
  for (;;) {
    _space();
    if (_take('{')) {
      _space();
      if (!_take('}')) {
        open += '{';
        key();
        continue;
      }
    } else if (_take('[')) {
      _space();
      if (!_take(']')) {
        open += '[';
        continue;
      }
    } else {
      _scalar(false);
    }
    // A value has ended: so do the containers closed after it.
    for (;;) {
      if (open.empty()) return;
      _space();
      if (_take(',')) {
        if (open.back() == '{') key();
        break;
      }
      _expect(open.back() == '{' ? '}' : ']', "no comma or closing bracket after a value");
      open.pop_back();
    }
  }
}

ordered_json JsonReader::read(const JsonShape& shape) {
  if (atObject()) {
    if (shape.kind != JsonShape::Kind::object) {
      skip();
      return ordered_json::object();
    }
    ordered_json object = ordered_json::object();
    enterObject();
    std::string key;
    while (nextMember(key)) {
      if (const JsonShape* member = shape.member(key))
        object[key] = read(*member);
      else
        skip();
    }
    return object;
  }
  if (atArray()) {
    if (shape.kind != JsonShape::Kind::array) {
      skip();
      return ordered_json::array();
    }
    ordered_json array = ordered_json::array();
    // The types of the items kept past maxItems, by their codes: the order
    // of value_t ranks all numbers alike, which would keep only the first.
    std::set<int> typesAfter;
    enterArray();
    while (nextItem()) {
      ordered_json item = read(*shape.items);
      if (array.size() < shape.maxItems || typesAfter.insert(static_cast<int>(item.type())).second) array.push_back(std::move(item));
    }
    return array;
  }
  return _scalar(true);
}

void JsonReader::finish() {
  _space();
  if (p_ != end_) _bad("text after the value");
}

ordered_json readJsonText(std::string_view text, const JsonShape& shape) {
  JsonReader reader(text);
  ordered_json value = reader.read(shape);
  reader.finish();
  return value;
}
