// Reading JSON without a tree of the whole text: the texts taken and refused
// are exactly the JSON reader's, the values built are its values, and what a
// shape leaves out costs nothing but the check.
#include "app/models/game_file_json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using nlohmann::ordered_json;

// Texts at the edges of the grammar, the strings and the numbers; each is
// taken or refused by the JSON reader, which the reader here must match.
const char* const kEdgeTexts[] = {
    // Values and white space
    "0", "-0", " \t\r\n7 \n", "true", "false", "null", "tru", "nul", "True", "", "   ", "\xEF\xBB\xBF" "1",
    "\xEF\xBB" "1", " \xEF\xBB\xBF" "1", "1 2", "[1,]", "[,1]", "{\"a\":1,}", "{,}", "{\"a\" 1}", "{\"a\":}", "{1:2}",
    "[1 2]", "[[[]]]", "[[[]]", "{\"a\":[{\"b\":{}}]}", "{\"a\":1}}", "/* no */ 1", "1 // no", "\x0c" "1",
    // Numbers
    "01", "-01", "1.", ".5", "-", "+1", "1e", "1e+", "1E-2", "1.5e+300", "-1.5E-300", "1e308", "1e309", "-1e309",
    "1.7976931348623157e308", "1.7976931348623159e308", "1e-400", "-1e-400", "0e99999999999999999999",
    "1e99999999999999999999", "1e-99999999999999999999", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616",
    "123456789012345678901234567890", "0.000000000000000000000000000001", "1.0", "-0.0", "2.5E3", "0x10", "1_0",
    "Infinity", "NaN",
    // Strings
    "\"\"", "\"a\\\"b\"", "\"\\\\\"", "\"\\/\"", "\"\\b\\f\\n\\r\\t\"", "\"\\u00e9\"", "\"\\u00E9\"", "\"\\u0000\"",
    "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83d\\u0041\"", "\"\\ud83dx\"", "\"\\u12\"", "\"\\u12g4\"",
    "\"\\x\"", "\"\\'\"", "\"a", "\"\\", "\"\x01\"", "\"\x1f\"", "\"\x7f\"", "\"\xc3\xa9\"", "\"\xc3\"", "\"\xc0\x80\"",
    "\"\xc1\xbf\"", "\"\xe0\x80\x80\"", "\"\xe0\xa0\x80\"", "\"\xed\x9f\xbf\"", "\"\xed\xa0\x80\"", "\"\xef\xbf\xbf\"",
    "\"\xf0\x8f\xbf\xbf\"", "\"\xf0\x90\x80\x80\"", "\"\xf4\x8f\xbf\xbf\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"",
    "\"\xff\"", "\"\x80\"", "\"\xe2\x82\"", "\"\xe2\x82\xac\"", "\"a\xe2\x82\xac" "b\"",
    // Keys
    "{\"\\u0061\":1}", "{\"a\":1,\"a\":2}", "{\"\xff\":1}", "{\"a\\\":1}",
};

// What the JSON reader makes of `text`: none when it refuses it.
std::optional<ordered_json> byTheJsonReader(std::string_view text) {
  try {
    return ordered_json::parse(text.begin(), text.end());
  } catch (const ordered_json::exception&) {
    return std::nullopt;
  }
}

std::optional<ordered_json> byTheShapedReader(std::string_view text, const JsonShape& shape) {
  try {
    return readJsonText(text, shape);
  } catch (const JsonTextError&) {
    return std::nullopt;
  }
}

// Numbers too long for a quick conversion: far beyond a double's range,
// far below it, and within it with many digits.
std::vector<std::string> longNumbers() {
  return {"1" + std::string(1100, '0'),
          "-1" + std::string(1100, '0') + ".5",
          "0." + std::string(1100, '0') + "1",
          "1" + std::string(300, '0') + "." + std::string(900, '7'),
          "0." + std::string(1100, '3') + "e-5",
          "9" + std::string(1100, '9') + "e-1000",
          std::string(1100, '0')};
}

TEST(JsonReader, TakesAndRefusesWhatTheJsonReaderTakesAndRefuses) {
  const JsonShape aKey{.kind = JsonShape::Kind::object, .members = {{"a", &kJsonScalar}}};
  std::vector<std::string> texts(std::begin(kEdgeTexts), std::end(kEdgeTexts));
  for (std::string& number : longNumbers()) texts.push_back(std::move(number));
  for (const std::string& text : texts) {
    const std::optional<ordered_json> json = byTheJsonReader(text);
    const std::optional<ordered_json> shaped = byTheShapedReader(text, aKey);
    ASSERT_EQ(shaped.has_value(), json.has_value()) << "[" << text << "]";
    if (!json || json->is_structured()) continue;
    // A scalar is built as the JSON reader builds it, of the same type.
    EXPECT_EQ(shaped->type(), json->type()) << text;
    EXPECT_EQ(*shaped, *json) << text;
  }
}

TEST(JsonReader, AnObjectKeepsTheKeysOfItsShapeAndTheLastCopyOfEach) {
  const JsonShape inner{.kind = JsonShape::Kind::object, .members = {{"x", &kJsonScalar}}};
  const JsonShape shape{.kind = JsonShape::Kind::object,
                        .members = {{"a", &kJsonScalar}, {"b", &kJsonScalar}, {"o", &inner}, {"\xc3\xa9", &kJsonScalar}}};
  const ordered_json read = readJsonText(
      R"({"a":1,"z":{"deep":[1,2,3]},"b":[1,2],"a":"two","o":{"x":{"y":1},"w":5},"\u00e9":null,"o2":{"x":1}})", shape);
  EXPECT_EQ(read, ordered_json::parse(R"({"a":"two","b":[],"o":{"x":{}},"é":null})"));
  // A value of another kind than its shape is built as it is, or empty.
  EXPECT_EQ(readJsonText(R"([{"a":1}])", shape), ordered_json::array());
  EXPECT_EQ(readJsonText(R"("text")", shape), "text");
}

TEST(JsonReader, AnArrayPastItsFirstItemsKeepsOneItemOfEachType) {
  const JsonShape three{.kind = JsonShape::Kind::array, .items = &kJsonScalar, .maxItems = 3};
  EXPECT_EQ(readJsonText("[1,2]", three), ordered_json::parse("[1,2]"));
  EXPECT_EQ(readJsonText("[1,2,3]", three), ordered_json::parse("[1,2,3]"));
  EXPECT_EQ(readJsonText("[1,2,3,4,5,6]", three), ordered_json::parse("[1,2,3,4]"));
  EXPECT_EQ(readJsonText(R"([1,2,3,4,"a",5,[1],-6,"b",{}])", three), ordered_json::parse(R"([1,2,3,4,"a",[],-6,{}])"));
}

// Millions of small values or levels of nesting are checked without being
// built: the values a shape leaves out cost no memory beyond a byte a level.
TEST(JsonReader, PassesOverManyValuesAndDeepNestingAndStillChecksThem) {
  const JsonShape shape{.kind = JsonShape::Kind::object, .members = {{"a", &kJsonScalar}}};
  std::string many = R"({"x":[)";
  for (int i = 0; i < 1'000'000; ++i) many += "{},";
  many += R"({}],"a":1})";
  EXPECT_EQ(readJsonText(many, shape), ordered_json::parse(R"({"a":1})"));
  many.insert(many.size() / 2, ",");
  EXPECT_THROW(readJsonText(many, shape), JsonTextError);

  constexpr int kDepth = 1'000'000;
  const std::string deep = R"({"x":)" + std::string(kDepth, '[') + std::string(kDepth, ']') + R"(,"a":2})";
  EXPECT_EQ(readJsonText(deep, shape), ordered_json::parse(R"({"a":2})"));
  const std::string unbalanced = R"({"x":)" + std::string(kDepth, '[') + std::string(kDepth - 1, ']') + R"(,"a":2})";
  EXPECT_THROW(readJsonText(unbalanced, shape), JsonTextError);
  const std::string crossed = R"({"x":)" + std::string(kDepth, '[') + "}" + std::string(kDepth - 1, ']') + "}";
  EXPECT_THROW(readJsonText(crossed, shape), JsonTextError);
}

}  // namespace
