/*
 * Converts an UndoEntry to and from an ordered JSON map with one-letter keys, and builds entries
 * from raw field values. fromJson checks each key's presence and type through the local helpers,
 * which throw UndoEntryError naming the key, decodes the byte image strictly, then hands every
 * value to fromFields. fromFields is therefore the one place where the selection is normalised and
 * the marker code is turned back into a marker, whichever way an entry is read.
 */
#include "app/puzzle/undo_entry.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// A key that is present with a null value counts as present here; only its absence throws.
const Json& _required(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end()) throw UndoEntryError(std::string("undo entry without \"") + key + "\"");
  return *it;
}

// A JSON integer of any size, clamped into the range of int.
int _readInt(const Json& json, const char* key) {
  const Json& value = _required(json, key);
  if (!value.is_number_integer()) throw UndoEntryError(std::string("undo entry \"") + key + "\" is not an int");
  constexpr auto kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  // Unsigned values above the int range saturate, e.g. 2^40 reads as 2147483647, which fromFields
  // then turns into no selection.
  if (value.is_number_unsigned()) return static_cast<int>(std::min<std::uint64_t>(value.get<std::uint64_t>(), kMax));
  // Signed values saturate at both ends, e.g. -5000000000 reads as INT_MIN rather than wrapping to
  // some unrelated number.
  return static_cast<int>(std::clamp<std::int64_t>(value.get<std::int64_t>(), kMin, kMax));
}

bool _readBool(const Json& value, const char* key) {
  if (!value.is_boolean()) throw UndoEntryError(std::string("undo entry \"") + key + "\" is not a bool");
  return value.get<bool>();
}

}  // namespace

nlohmann::ordered_json UndoEntry::toJson() const {
  Json json = Json::object();
  // The bytes are stored as Base64 text so the map stays plain JSON.
  json["b"] = bytes.toBase64().toStdString();
  json["s"] = selectedCell;
  json["m"] = code(marker);
  json["d"] = digitAssistant;
  json["c"] = checkAnswer;
  return json;
}

UndoEntry UndoEntry::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) throw UndoEntryError("undo entry is not a map");
  const Json& b = _required(json, "b");
  if (!b.is_string()) throw UndoEntryError("undo entry \"b\" is not a text");
  const std::string& text = b.get_ref<const std::string&>();
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  // With AbortOnBase64DecodingErrors a malformed text fails as a whole instead of decoding
  // partially, and the failed result tests false.
  if (!decoded) throw UndoEntryError("undo entry \"b\" is not Base64");

  const int selected = _readInt(json, "s");
  const int marker = _readInt(json, "m");
  const bool digitAssistant = _readBool(_required(json, "d"), "d");
  const auto c = json.find("c");
  // Short-circuiting means _readBool runs only for a present, non-null "c", so an old map without
  // it reads as false; a present non-bool value still throws.
  return fromFields(*decoded, selected, marker, digitAssistant, c != json.end() && !c->is_null() && _readBool(*c, "c"));
}

UndoEntry UndoEntry::fromFields(QByteArray bytes, int selectedCell, int markerCode, bool digitAssistant,
                                bool checkAnswer) {
  UndoEntry entry;
  entry.bytes = std::move(bytes);
  // The screens index the board with the selection; a value from a damaged
  // file that names no cell means no selection.
  entry.selectedCell = selectedCell >= 0 && selectedCell <= 80 ? selectedCell : -1;
  entry.marker = markerFromCode(markerCode);
  entry.digitAssistant = digitAssistant;
  entry.checkAnswer = checkAnswer;
  return entry;
}
