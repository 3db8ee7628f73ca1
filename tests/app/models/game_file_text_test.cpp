// Reading a game file's stacks from its text: for every spelling of a stack,
// the quick reader keeps and skips exactly the games the JSON reader keeps and
// skips, and builds the same entries; only an image the bridge refuses is
// left for the opening to find.
#include "app/models/game_file_text.h"
#include "app/models/game_files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/models/saved_game.h"
#include "tests/app/models/saved_game_fixtures.h"

using namespace kivara::test;
using nlohmann::ordered_json;

namespace {

const char* const kGoldenUndo = R"([{"b":"@B@","s":40,"m":0,"d":true,"c":false}])";

QByteArray base64Of(const QByteArray& bytes) { return bytes.toBase64(); }

// The golden file with its undo stack's array written as `stack`, where "@E@"
// stands for the golden entry, "@B@" for the board's Base64, "@X@" for the
// same with its first character escaped, and "@P@" for a padded image one
// byte longer.
QByteArray goldenWithUndo(std::string_view stack) {
  const QByteArray board = irregularXBoard()->snapshotBytes();
  QByteArray escaped = base64Of(board);
  escaped.replace(0, 1, QByteArray("\\u00") + QByteArray::number(escaped[0], 16));
  QByteArray text(kGoldenGameText);
  text.replace(kGoldenUndo, QByteArray(stack.data(), stack.size()));
  return text.replace("@E@", QByteArray(kGoldenUndo).mid(1).chopped(1))
      .replace("@X@", escaped)
      .replace("@P@", base64Of(board + QByteArray(1, '\0')))
      .replace("@B@", base64Of(board));
}

// What a reader made of a file: whether it kept the game, and its stacks.
struct Reading {
  bool kept = false;
  std::vector<std::string> undo, redo;
  std::string fields;  // the game's other fields as written

  bool operator==(const Reading&) const = default;
};

std::vector<std::string> entriesOf(const std::vector<UndoEntryRef>& stack) {
  std::vector<std::string> entries;
  for (const UndoEntryRef& entry : stack) entries.push_back(entry->toJson().dump());
  return entries;
}

std::string fieldsOf(const SavedGame& game) {
  ordered_json json = game.toJson();
  json.erase("undoStack");
  json.erase("redoStack");
  return json.dump();
}

Reading readAsJson(const QByteArray& file) {
  try {
    const SavedGame game = SavedGame::fromJson(ordered_json::parse(file.begin(), file.end()));
    return {true, entriesOf(game.undoStack()), entriesOf(game.redoStack()), fieldsOf(game)};
  } catch (const std::exception&) {
    return {};
  }
}

class StackText : public testing::Test {
 protected:
  // Reads `file` as the album does, from a file on disk, and opens it.
  Reading readAsAlbum(const QByteArray& file) const {
    const QString path = dir_.path() + "/game.kvrjson";
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
    out.close();
    try {
      const SavedGame game = SavedGame::fromFileText(file);
      const std::optional<GameHistory::InFile> at = game.history().file();
      const GameHistory::Stacks stacks = at ? GameFiles::buildFrom(path, file, *at).stacks : game.heldHistory();
      return {true, entriesOf(stacks.undo), entriesOf(stacks.redo), fieldsOf(game)};
    } catch (const std::exception&) {
      return {};
    }
  }

  QTemporaryDir dir_;
};

struct Spelling {
  const char* what;
  const char* stack;  // the undo stack's value, see goldenWithUndo
  bool kept;          // what the JSON reader makes of it
};

const Spelling kSpellings[] = {
    {"as written", "[@E@]", true},
    {"two entries", "[@E@,@E@]", true},
    {"empty", "[]", true},
    {"empty with spaces", "[ \n\t]", true},
    {"null", "null", true},
    {"a number", "5", false},
    {"a text", R"("[]")", false},
    {"without c", R"([{"b":"@B@","s":3,"m":1,"d":false}])", true},
    {"c null", R"([{"b":"@B@","s":3,"m":1,"d":false,"c":null}])", true},
    {"c true", R"([{"b":"@B@","s":3,"m":1,"d":false,"c":true}])", true},
    {"c a text", R"([{"b":"@B@","s":3,"m":1,"d":false,"c":"no"}])", false},
    {"spaces everywhere", R"([ { "b" : "@B@" , "s" : 3 , "m" : 1 , "d" : false } ,
                              @E@ ])", true},
    {"keys in another order", R"([{"s":3,"d":true,"m":2,"b":"@B@"}])", true},
    {"an unknown key holding brackets and quotes", R"([{"b":"@B@","x":[1,{"y":"]}\"\\"}],"s":3,"m":1,"d":false}])", true},
    {"an escaped character in b", R"([{"b":"@X@","s":3,"m":1,"d":false}])", true},
    {"an escaped key", R"([{"\u0062":"@B@","s":3,"m":1,"d":false}])", true},
    {"a padded image", R"([{"b":"@P@","s":3,"m":1,"d":false}])", true},
    {"an image too short", R"([{"b":"AAAA","s":3,"m":1,"d":false}])", false},
    {"b not Base64", R"([{"b":"@B@!","s":3,"m":1,"d":false}])", false},
    {"b a number", R"([{"b":7,"s":3,"m":1,"d":false}])", false},
    {"b missing", R"([{"s":3,"m":1,"d":false}])", false},
    {"s missing", R"([{"b":"@B@","m":1,"d":false}])", false},
    {"d missing", R"([{"b":"@B@","s":3,"m":1}])", false},
    {"s a fraction", R"([{"b":"@B@","s":1.5,"m":1,"d":false}])", false},
    {"s with an exponent", R"([{"b":"@B@","s":1e2,"m":1,"d":false}])", false},
    {"s with leading zeros", R"([{"b":"@B@","s":007,"m":1,"d":false}])", false},
    {"s beyond 64 bits", R"([{"b":"@B@","s":99999999999999999999,"m":1,"d":false}])", false},
    {"s large but an int", R"([{"b":"@B@","s":9999999999999999,"m":1,"d":false}])", true},
    {"s negative", R"([{"b":"@B@","s":-5,"m":1,"d":false}])", true},
    {"s minus zero", R"([{"b":"@B@","s":-0,"m":1,"d":false}])", true},
    {"m beyond the markers", R"([{"b":"@B@","s":3,"m":9,"d":false}])", true},
    {"s twice, the last an int", R"([{"b":"@B@","s":"x","s":4,"m":1,"d":false}])", true},
    {"s twice, the last a text", R"([{"b":"@B@","s":4,"s":"x","m":1,"d":false}])", false},
    {"d a text", R"([{"b":"@B@","s":3,"m":1,"d":"true"}])", false},
    {"d misspelt", R"([{"b":"@B@","s":3,"m":1,"d":tru}])", false},
    {"an item a number", "[5]", false},
    {"an item a list", "[[]]", false},
    {"a comma too many", "[@E@,]", false},
    {"a comma missing", "[@E@ @E@]", false},
    {"a letter beyond ASCII in b", "[{\"b\":\"@B@\xc3\xa9" "AA\",\"s\":3,\"m\":1,\"d\":false}]", false},
    {"a control character in b", "[{\"b\":\"@B@\x01\",\"s\":3,\"m\":1,\"d\":false}]", false},
    {"invalid UTF-8 in an unknown text", "[{\"b\":\"@B@\",\"x\":\"\xff\",\"s\":3,\"m\":1,\"d\":false}]", false},
    {"an unknown text with a quote escaped", R"([{"b":"@B@","x":"a\"b","s":3,"m":1,"d":false}])", true},
    {"not closed", "[@E@", false},
    {"closed twice", "[@E@]]", false},
    // Top-level spellings, made through the undo stack's value.
    {"the stack key twice", R"([],"undoStack":[@E@])", true},
    {"the stack key twice, the first damaged", R"([5],"undoStack":[@E@])", true},
    {"the stack key twice, the last damaged", R"([@E@],"undoStack":[5])", false},
    {"the stack key twice, the last a number", R"([@E@],"undoStack":5)", false},
    {"the stack key twice, once escaped", R"([@E@],"undo\u0053tack":[])", true},
    {"a stack key inside a text", R"([@E@],"note":"\"redoStack\":[5]")", true},
    // Values outside the stacks that only the JSON reader built a tree of.
    {"a colour map of twelve", R"([@E@],"colorMap":[0,1,2,3,0,1,2,3,0,1,2,3])", true},
    {"a colour map of twelve, the last a fraction", R"([@E@],"colorMap":[0,1,2,3,0,1,2,3,0,1,2,1.5])", false},
    {"a colour map of twelve, the last a list", R"([@E@],"colorMap":[0,1,2,3,0,1,2,3,0,1,2,[]])", false},
    {"empty objects and nested lists outside the stacks", R"([@E@],"x":[{},{},[[[{}]]]])", true},
    {"an origin with other and repeated keys", R"([@E@],"origin":{"kind":2,"x":[[{}]],"kind":3,"format":"csv"})", true},
    {"an origin whose last kind is a list", R"([@E@],"origin":{"kind":2,"kind":[3]})", true},
    {"empty objects in the stack, a key escaped", R"([{},{}],"\u0078":1)", false},
    {"the stack key twice, escaped, the first of empty objects", R"([{},{}],"undo\u0053tack":[@E@])", true},
    {"a number too large outside the stacks", R"([@E@],"x":1e400)", false},
};

TEST_F(StackText, KeepsAndBuildsWhatTheJsonReaderKeepsAndBuilds) {
  for (const Spelling& spelling : kSpellings) {
    const QByteArray file = goldenWithUndo(spelling.stack);
    const Reading json = readAsJson(file);
    EXPECT_EQ(json.kept, spelling.kept) << spelling.what;
    EXPECT_EQ(readAsAlbum(file), json) << spelling.what;
  }
}

TEST_F(StackText, WholeFileSpellingsReadAlike) {
  const QByteArray golden = goldenGameFile();
  const QByteArray pretty = QByteArray::fromStdString(ordered_json::parse(golden.toStdString()).dump(2));
  const struct {
    const char* what;
    QByteArray file;
  } kFiles[] = {
      {"as written", golden},
      {"pretty-printed", pretty},
      {"after a byte-order mark", "\xEF\xBB\xBF" + golden},
      {"a list", "[" + golden + "]"},
      {"cut short in the stacks", golden.left(golden.indexOf("redoStack"))},
      {"text after the object", golden + "x"},
  };
  for (const auto& c : kFiles) EXPECT_EQ(readAsAlbum(c.file), readAsJson(c.file)) << c.what;
  EXPECT_TRUE(readAsAlbum(pretty).kept);
}

// An image of the right size that the bridge refuses is the one damage the
// quick reader leaves to the opening: the game is kept, its history is not.
TEST_F(StackText, AnImageTheBridgeRefusesIsFoundWhenTheStackIsBuilt) {
  const std::string refused = QByteArray(81 * 64, '\0').toBase64().toStdString();
  const std::string stack = R"([{"b":")" + refused + R"(","s":3,"m":1,"d":false}])";
  const QByteArray file = goldenWithUndo(stack);
  EXPECT_FALSE(readAsJson(file).kept);

  const std::optional<StackSpans> spans = findCheckedStacks(std::string_view(file.constData(), file.size()));
  ASSERT_TRUE(spans && spans->undo);
  EXPECT_EQ(spans->undo->of(std::string_view(file.constData(), file.size())), stack);
  EXPECT_THROW(buildStackFromText(stack), UndoEntryError);

  const Reading album = readAsAlbum(file);
  EXPECT_TRUE(album.kept);
  EXPECT_TRUE(album.undo.empty());
}

TEST_F(StackText, SpansCoverTheArraysAndTheDigestTheRest) {
  const QByteArray golden = goldenGameFile();
  const std::string_view text(golden.constData(), golden.size());
  const std::optional<StackSpans> spans = findCheckedStacks(text);
  ASSERT_TRUE(spans && spans->undo && spans->redo);
  EXPECT_EQ(spans->undo->of(text),
            QByteArray(kGoldenUndo).replace("@B@", base64Of(irregularXBoard()->snapshotBytes())).toStdString());
  EXPECT_EQ(spans->redo->of(text), "[]");
  const std::string outside = textOutsideStacks(text, *spans);
  EXPECT_EQ(outside.find("\"b\""), std::string::npos);
  EXPECT_NE(outside.find(R"("undoStack":[],"redoStack":[],"origin")"), std::string::npos);

  // The digest follows the bytes outside the stacks only: it is the
  // SHA-256 of that text, which other runs compare.
  const std::string digest = digestOutsideStacks(text, *spans);
  EXPECT_EQ(digest, QCryptographicHash::hash(QByteArray::fromStdString(outside), QCryptographicHash::Sha256)
                        .toHex()
                        .toStdString());
  QByteArray otherSelection = golden, otherClock = golden;
  otherSelection.replace(R"("s":40)", R"("s":41)");
  otherClock.replace(R"("elapsedSeconds":754)", R"("elapsedSeconds":755)");
  EXPECT_EQ(digestOutsideStacks(std::string_view(otherSelection.constData(), otherSelection.size()), *spans), digest);
  EXPECT_NE(digestOutsideStacks(std::string_view(otherClock.constData(), otherClock.size()), *spans), digest);
}

// Game files changed at random, a few bytes each, read alike by the album's
// reader and the JSON reader: the same games kept, with the same fields and
// entries. The files start from the layouts that take each of the album
// reader's paths: as written, with a key escaped or a stack key twice (the
// whole text then read as JSON), with values outside the stacks, and
// pretty-printed. Only the stack entries' images are left unchanged: an
// image the bridge refuses is found later by the album (see above).
TEST_F(StackText, FilesChangedAtRandomReadAlike) {
  const QByteArray golden = goldenWithUndo("[@E@,@E@]");
  const QByteArray board = base64Of(irregularXBoard()->snapshotBytes());
  const QByteArray seeds[] = {
      golden,
      QByteArray(golden).replace(R"("distance")", R"("dist\u0061nce")"),
      QByteArray(golden).replace(R"("redoStack":[])", R"("redoStack":[5],"redoStack":[])"),
      QByteArray(golden).replace(R"({"uuid")",
                                 R"({"junk":[{},{"a":[1,2.5e3,"s\u00e9",null,true]},[[[]]]],"uuid")"),
      QByteArray::fromStdString(ordered_json::parse(golden.toStdString()).dump(1)),
  };
  static const char kChanges[] = "{}[]\":,\\ 0159-+.eEtrufalsnu\x7f\x80\xc3\xa9\xff";
  const std::string alphabet(kChanges, sizeof kChanges);  // with the NUL
  std::mt19937 random(56);
  const auto pick = [&random](std::size_t below) { return std::uniform_int_distribution<std::size_t>(0, below - 1)(random); };
  int kept = 0, tried = 0;
  for (const QByteArray& seed : seeds) {
    ASSERT_TRUE(readAsJson(seed).kept);
    std::vector<bool> image(static_cast<std::size_t>(seed.size()), false);
    for (qsizetype at = seed.indexOf(board); at >= 0; at = seed.indexOf(board, at + 1))
      std::fill(image.begin() + at, image.begin() + at + board.size(), true);
    for (int round = 0; round < 400; ++round) {
      QByteArray file = seed;
      std::vector<bool> protectedBytes = image;
      for (std::size_t change = 0, changes = 1 + pick(3); change < changes; ++change) {
        std::size_t at = pick(static_cast<std::size_t>(file.size()));
        while (protectedBytes[at]) at = pick(static_cast<std::size_t>(file.size()));
        const char c = alphabet[pick(alphabet.size())];
        switch (pick(3)) {
          case 0:
            file[static_cast<qsizetype>(at)] = c;
            break;
          case 1:
            file.insert(static_cast<qsizetype>(at), c);
            protectedBytes.insert(protectedBytes.begin() + static_cast<std::ptrdiff_t>(at), false);
            break;
          default:
            file.remove(static_cast<qsizetype>(at), 1);
            protectedBytes.erase(protectedBytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
      }
      const Reading json = readAsJson(file);
      ++tried;
      kept += json.kept;
      ASSERT_EQ(readAsAlbum(file), json) << file.toStdString();
    }
  }
  // Enough of the changed files are still games for the fields to be compared.
  EXPECT_GT(kept, tried / 10);
}

}  // namespace
