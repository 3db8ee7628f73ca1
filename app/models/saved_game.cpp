#include "app/models/saved_game.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/import/color_map_from_group_map.h"
#include "app/models/game_file_json.h"
#include "app/puzzle/puzzle_ffi.h"

using nlohmann::ordered_json;

namespace {

constexpr int kSchemaVersion = 2;
// The field, after every other, that counts the whole writes of a game file:
// what names the file's state for the play journal beside it.
constexpr const char* kRevisionKey = "revision";

[[noreturn]] void _fail(const std::string& what) { throw SavedGameFormatError("saved game: " + what); }

// A key that is absent or null.
const ordered_json* _present(const ordered_json& json, const char* key) {
  const auto it = json.find(key);
  return it == json.end() || it->is_null() ? nullptr : &*it;
}

const ordered_json& _required(const ordered_json& json, const char* key) {
  const ordered_json* value = _present(json, key);
  if (!value) _fail(std::string("no \"") + key + "\"");
  return *value;
}

// A JSON integer of any size, clamped into the range of int.
int _asInt(const ordered_json& value, const char* key) {
  if (!value.is_number_integer()) _fail(std::string("\"") + key + "\" is not an int");
  constexpr auto kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  if (value.is_number_unsigned()) return static_cast<int>(std::min<std::uint64_t>(value.get<std::uint64_t>(), kMax));
  return static_cast<int>(std::clamp<std::int64_t>(value.get<std::int64_t>(), kMin, kMax));
}

bool _asBool(const ordered_json& value, const char* key) {
  if (!value.is_boolean()) _fail(std::string("\"") + key + "\" is not a bool");
  return value.get<bool>();
}

const std::string& _asText(const ordered_json& value, const char* key) {
  if (!value.is_string()) _fail(std::string("\"") + key + "\" is not a text");
  return value.get_ref<const std::string&>();
}

int _optionalInt(const ordered_json& json, const char* key, int absent) {
  const ordered_json* value = _present(json, key);
  return value ? _asInt(*value, key) : absent;
}

bool _optionalBool(const ordered_json& json, const char* key) {
  const ordered_json* value = _present(json, key);
  return value && _asBool(*value, key);
}

// Every byte image of a game reaches the engine later (thumbnails, loading
// the game, undo), so each one must pass the bridge's check now.
void _requireAcceptedImage(const QByteArray& bytes, const std::string& where) {
  if (const std::optional<QString> problem = puzzleBytesProblem(bytes))
    _fail(where + " refused: " + problem->toStdString());
}

std::vector<UndoEntryRef> _readStack(const ordered_json& json, const char* key) {
  std::vector<UndoEntryRef> stack;
  const ordered_json* items = _present(json, key);
  if (!items) return stack;
  if (!items->is_array()) _fail(std::string("\"") + key + "\" is not a list");
  stack.reserve(items->size());
  for (const ordered_json& item : *items) {
    auto entry = std::make_shared<const UndoEntry>(UndoEntry::fromJson(item));
    _requireAcceptedImage(entry->bytes, std::string("an image of \"") + key + "\"");
    stack.push_back(std::move(entry));
  }
  return stack;
}

std::string _compactUtf8(const ordered_json& json) {
  return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

ordered_json _stackToJson(const std::vector<UndoEntryRef>& stack) {
  ordered_json items = ordered_json::array();
  for (const UndoEntryRef& entry : stack) items.push_back(entry->toJson());
  return items;
}

// Nine region colours 0-3 as stored, or, for anything else, colours derived
// again from the regions of the (already accepted) puzzle image.
std::vector<int> _readColorMap(const ordered_json& json, const QByteArray& puzzleBytes) {
  const ordered_json& items = _required(json, "colorMap");
  if (!items.is_array()) _fail("\"colorMap\" is not a list");
  std::vector<int> colors;
  for (const ordered_json& item : items) colors.push_back(_asInt(item, "colorMap"));
  const bool usable = colors.size() == 9 && std::all_of(colors.begin(), colors.end(), [](int c) { return c >= 0 && c <= 3; });
  if (usable) return colors;
  PuzzleFFI ffi;
  ffi.restoreBytes(puzzleBytes);
  std::vector<int> groups(81);
  for (int i = 0; i < 81; ++i) groups[i] = ffi.getCell(i).group;
  return colorMapFromGroupMap(groups);
}

// The revision a game file was written with; 0 for a file without one.
qint64 _fileRevision(const ordered_json& json) {
  const auto value = json.find(kRevisionKey);
  if (value == json.end() || !value->is_number_integer()) return 0;
  return std::max<qint64>(value->get<qint64>(), 0);
}

}  // namespace

SavedGame::SavedGame(SavedGameFields f)
    : uuid_(std::move(f.uuid)),
      created_(std::move(f.created)),
      difficulty_(f.difficulty),
      mapType_(f.mapType),
      adjType_(f.adjType),
      userHasWon_(f.userHasWon),
      distance_(f.distance),
      puzzleBytes_(std::move(f.puzzleBytes)),
      colorMap_(std::move(f.colorMap)),
      mapTypeCode_(f.mapTypeCode.value_or(code(f.mapType))),
      adjTypeCode_(f.adjTypeCode.value_or(code(f.adjType))),
      difficultyCode_(f.difficultyCode.value_or(code(f.difficulty))),
      elapsedSeconds_(f.elapsedSeconds),
      digitAssistant_(f.digitAssistant),
      checkAnswer_(f.checkAnswer),
      history_(std::make_shared<const GameHistory>(GameHistory::Stacks{std::move(f.undoStack), std::move(f.redoStack)})),
      origin_(std::move(f.origin)),
      thumbSig_(thumbSigOf(puzzleBytes_)) {}

SavedGame::SavedGame(SavedGameFields fields, GameHistoryRef history) : SavedGame(std::move(fields)) {
  history_ = std::move(history);
}

SavedGame SavedGame::withHistory(GameHistoryRef history) const {
  SavedGame game = *this;
  game.history_ = std::move(history);
  return game;
}

SavedGameFields SavedGame::fields() const {
  GameHistory::Stacks history = heldHistory();
  return {.uuid = uuid_,
          .created = created_,
          .difficulty = difficulty_,
          .mapType = mapType_,
          .adjType = adjType_,
          .userHasWon = userHasWon_,
          .distance = distance_,
          .puzzleBytes = puzzleBytes_,
          .colorMap = colorMap_,
          .mapTypeCode = mapTypeCode_,
          .adjTypeCode = adjTypeCode_,
          .difficultyCode = difficultyCode_,
          .elapsedSeconds = elapsedSeconds_,
          .digitAssistant = digitAssistant_,
          .checkAnswer = checkAnswer_,
          .undoStack = std::move(history.undo),
          .redoStack = std::move(history.redo),
          .origin = origin_};
}

void SavedGame::_writeFieldsBeforeStacks(ordered_json& json) const {
  json["uuid"] = uuid_.toStdString();
  json["created"] = localTimeToJson(created_);
  json["difficulty"] = difficultyCode_;
  json["mapType"] = mapTypeCode_;
  json["adjType"] = adjTypeCode_;
  json["userHasWon"] = userHasWon_;
  json["distance"] = distance_;
  json["colorMap"] = colorMap_;
  json["puzzleBytes"] = puzzleBytes_.toBase64().toStdString();
  json["elapsedSeconds"] = elapsedSeconds_;
  json["digitAssistant"] = digitAssistant_;
  json["checkAnswer"] = checkAnswer_;
}

void SavedGame::_writeFieldsAfterStacks(ordered_json& json) const {
  if (origin_) json["origin"] = origin_->toJson();
  json["schemaVersion"] = kSchemaVersion;
}

ordered_json SavedGame::toJson() const {
  ordered_json json = ordered_json::object();
  _writeFieldsBeforeStacks(json);
  const GameHistory::Stacks stacks = heldHistory();
  json["undoStack"] = _stackToJson(stacks.undo);
  json["redoStack"] = _stackToJson(stacks.redo);
  _writeFieldsAfterStacks(json);
  return json;
}

const std::string& EntryTexts::textOf(const UndoEntryRef& entry) {
  auto [it, added] = texts_.try_emplace(entry.get());
  if (added) it->second = Text{entry, _compactUtf8(entry->toJson())};
  it->second.used = true;
  return it->second.text;
}

void EntryTexts::forgetUnused() {
  for (auto it = texts_.begin(); it != texts_.end();)
    it = std::exchange(it->second.used, false) ? std::next(it) : texts_.erase(it);
}

namespace {

// One stack's array text, as the pieces it is written from: the whole array
// as it stands in the game's file, or the entries' texts, which brackets and
// commas join.
struct _ArrayText {
  std::optional<std::string_view> stored;
  std::vector<std::string_view> entries;

  qsizetype size() const {
    if (stored) return static_cast<qsizetype>(stored->size());
    qsizetype size = 2 + (entries.empty() ? 0 : static_cast<qsizetype>(entries.size()) - 1);
    for (std::string_view entry : entries) size += static_cast<qsizetype>(entry.size());
    return size;
  }
  void appendTo(QByteArray& text) const {
    if (stored) {
      text.append(stored->data(), static_cast<qsizetype>(stored->size()));
      return;
    }
    text.append('[');
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) text.append(',');
      text.append(entries[i].data(), static_cast<qsizetype>(entries[i].size()));
    }
    text.append(']');
  }
};

// The entries' texts of both stacks (kept in `texts`), the oldest undo
// entries and then the redo entries farthest ahead (the first of each stack)
// left out while the two arrays would take more than `room` bytes.
std::pair<_ArrayText, _ArrayText> _boundedStackTexts(const GameHistory::Stacks& held, EntryTexts& texts,
                                                      qint64 room, const QString& uuid, std::size_t& undoLeftOut,
                                                      std::size_t& redoLeftOut) {
  _ArrayText undo, redo;
  qint64 undoBytes = 0, redoBytes = 0;
  for (const UndoEntryRef& entry : held.undo)
    undoBytes += static_cast<qint64>(undo.entries.emplace_back(texts.textOf(entry)).size());
  for (const UndoEntryRef& entry : held.redo)
    redoBytes += static_cast<qint64>(redo.entries.emplace_back(texts.textOf(entry)).size());
  std::size_t undoFrom = 0, redoFrom = 0;
  // Both arrays' text: brackets, entries and the commas between them.
  const auto size = [&] {
    const auto commas = [](std::size_t count) { return count > 0 ? static_cast<qint64>(count) - 1 : 0; };
    return 4 + undoBytes + redoBytes + commas(undo.entries.size() - undoFrom) + commas(redo.entries.size() - redoFrom);
  };
  while (size() > room && undoFrom < undo.entries.size())
    undoBytes -= static_cast<qint64>(undo.entries[undoFrom++].size());
  while (size() > room && redoFrom < redo.entries.size())
    redoBytes -= static_cast<qint64>(redo.entries[redoFrom++].size());
  undoLeftOut = undoFrom;
  redoLeftOut = redoFrom;
  if (undoFrom + redoFrom > 0)
    qWarning().noquote() << "SavedGame:" << uuid << "keeps its latest" << undo.entries.size() - undoFrom << "undo and"
                         << redo.entries.size() - redoFrom
                         << "redo steps: all of them would make its file too large to read";
  undo.entries.erase(undo.entries.begin(), undo.entries.begin() + static_cast<std::ptrdiff_t>(undoFrom));
  redo.entries.erase(redo.entries.begin(), redo.entries.begin() + static_cast<std::ptrdiff_t>(redoFrom));
  return {std::move(undo), std::move(redo)};
}

// The stacks of a history still being built: the undo array of its file,
// as the file spells it, with the moves made since spliced onto it; the
// file's redo steps while no move was made, else none. None when that would
// take more than `room` bytes.
std::optional<StackTexts> _stackedTexts(const StackTexts& base, const std::vector<UndoEntryRef>& top,
                                        EntryTexts& texts, qint64 room) {
  if (top.empty()) return base;
  StackTexts stacked{base.undo, "[]"};
  std::string& undo = stacked.undo;
  // The array's text up to its closing bracket.
  undo.erase(undo.find_last_not_of(" \t\r\n", undo.size() - 2) + 1);
  bool first = undo.size() == 1;  // just the opening bracket
  for (const UndoEntryRef& entry : top) {
    if (!std::exchange(first, false)) undo += ',';
    undo += texts.textOf(entry);
  }
  undo += ']';
  if (static_cast<qint64>(undo.size() + stacked.redo.size()) > room) return std::nullopt;
  return stacked;
}

}  // namespace

// The compact form of the whole object is the compact form of its fields
// before the stacks, the two stacks, and the fields after them, spliced.
// The text is made in one buffer of its final size: a long history's text
// runs to tens of megabytes, and every copy of it on the way would be as
// much memory again while the file is written.
SavedGame::FileText SavedGame::toFileText(const FileTextOptions& options) const {
  ordered_json before = ordered_json::object(), after = ordered_json::object();
  _writeFieldsBeforeStacks(before);
  _writeFieldsAfterStacks(after);
  if (options.revision > 0) after[kRevisionKey] = options.revision;
  std::string beforeText = _compactUtf8(before);
  beforeText.pop_back();  // its closing brace
  const std::string afterText = _compactUtf8(after).substr(1);  // without its opening brace

  EntryTexts once;
  EntryTexts& texts = options.texts ? *options.texts : once;
  const qint64 outside = static_cast<qint64>(beforeText.size() + afterText.size()) + 1 + 26;  // the keys and commas
  const qint64 room = options.maxBytes - outside;
  FileText result;
  _ArrayText undo, redo;
  std::optional<StackTexts> stored;
  if (const GameHistory::Stacks* held = history_->held()) {
    std::tie(undo, redo) = _boundedStackTexts(*held, texts, room, uuid_, result.undoLeftOut, result.redoLeftOut);
    result.shortened = result.undoLeftOut + result.redoLeftOut > 0;
  } else {
    if (!options.stored) throw std::runtime_error("its undo history is in its file, which was not given");
    const auto* building = std::get_if<GameHistory::Building>(&history_->state());
    stored = building ? _stackedTexts(*options.stored, building->top, texts, room) : *options.stored;
    if (!stored) throw std::runtime_error("its undo history would make its file too large to read");
    undo.stored = stored->undo;
    redo.stored = stored->redo;
  }
  constexpr std::string_view kUndoKey = R"(,"undoStack":)", kRedoKey = R"(,"redoStack":)";
  QByteArray& text = result.text;
  text.reserve(static_cast<qsizetype>(beforeText.size() + kUndoKey.size() + kRedoKey.size() + 1 + afterText.size()) +
               undo.size() + redo.size());
  text.append(beforeText.data(), static_cast<qsizetype>(beforeText.size()));
  auto append = [&](std::string_view key, const _ArrayText& stack) {
    text.append(key.data(), static_cast<qsizetype>(key.size()));
    const qsizetype begin = text.size();
    stack.appendTo(text);
    return TextSpan{begin, text.size()};
  };
  result.spans.undo = append(kUndoKey, undo);
  result.spans.redo = append(kRedoKey, redo);
  text.append(',').append(afterText.data(), static_cast<qsizetype>(afterText.size()));
  return result;
}

namespace {

// A game of the game file object `json` whose stacks `stack` reads (by
// their keys), as fromJson reads it.
SavedGame _gameOf(const ordered_json& json, const std::function<std::vector<UndoEntryRef>(const char*)>& stack) {
  if (!json.is_object()) _fail("not a map");
  const int storedDifficulty = _asInt(_required(json, "difficulty"), "difficulty");
  const int storedMapType = _asInt(_required(json, "mapType"), "mapType");
  const int storedAdjType = _asInt(_required(json, "adjType"), "adjType");
  const int schemaVersion = _optionalInt(json, "schemaVersion", 1);
  const SudokuDifficulty difficulty = difficultyFromJson(storedDifficulty, schemaVersion);

  const QString uuid = QString::fromStdString(_asText(_required(json, "uuid"), "uuid"));
  const std::optional<QDateTime> created = localTimeFromJson(_asText(_required(json, "created"), "created"));
  if (!created) _fail("\"created\" is not a date-time");
  const bool userHasWon = _asBool(_required(json, "userHasWon"), "userHasWon");
  const int distance = _asInt(_required(json, "distance"), "distance");

  const auto decoded = QByteArray::fromBase64Encoding(
      QByteArray::fromStdString(_asText(_required(json, "puzzleBytes"), "puzzleBytes")),
      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) _fail("\"puzzleBytes\" is not Base64");
  _requireAcceptedImage(*decoded, "the puzzle image");
  std::vector<int> colorMap = _readColorMap(json, *decoded);

  const auto origin = json.find("origin");
  return SavedGame({.uuid = uuid,
                    .created = *created,
                    .difficulty = difficulty,
                    .mapType = storedMapType <= 0 ? SudokuMapType::square : SudokuMapType::irregular,
                    .adjType = storedAdjType <= 0 ? SudokuAdjType::normal : SudokuAdjType::xSudoku,
                    .userHasWon = userHasWon,
                    .distance = distance,
                    .puzzleBytes = *decoded,
                    .colorMap = std::move(colorMap),
                    .mapTypeCode = storedMapType,
                    .adjTypeCode = storedAdjType,
                    .elapsedSeconds = _optionalInt(json, "elapsedSeconds", 0),
                    .digitAssistant = _optionalBool(json, "digitAssistant"),
                    .checkAnswer = _optionalBool(json, "checkAnswer"),
                    .undoStack = stack("undoStack"),
                    .redoStack = stack("redoStack"),
                    .origin = origin == json.end() ? std::nullopt : PuzzleOriginInfo::fromJson(*origin)});
}

// What the game reader looks at in a game file's object; the stacks only
// as far as whether they are given and as what (their entries are read one
// at a time, below).
const JsonShape kColorMapJson{.kind = JsonShape::Kind::array, .items = &kJsonScalar, .maxItems = 9};
const JsonShape kOriginJson{.kind = JsonShape::Kind::object,
                            .members = {{"kind", &kJsonScalar},
                                        {"importedAt", &kJsonScalar},
                                        {"format", &kJsonScalar},
                                        {"sourceUri", &kJsonScalar},
                                        {"rawPayload", &kJsonScalar}}};
const JsonShape kGameJson{.kind = JsonShape::Kind::object,
                          .members = {{"uuid", &kJsonScalar},
                                      {"created", &kJsonScalar},
                                      {"difficulty", &kJsonScalar},
                                      {"mapType", &kJsonScalar},
                                      {"adjType", &kJsonScalar},
                                      {"userHasWon", &kJsonScalar},
                                      {"distance", &kJsonScalar},
                                      {"colorMap", &kColorMapJson},
                                      {"puzzleBytes", &kJsonScalar},
                                      {"elapsedSeconds", &kJsonScalar},
                                      {"digitAssistant", &kJsonScalar},
                                      {"checkAnswer", &kJsonScalar},
                                      {"undoStack", &kJsonScalar},
                                      {"redoStack", &kJsonScalar},
                                      {"origin", &kOriginJson},
                                      {"schemaVersion", &kJsonScalar},
                                      {kRevisionKey, &kJsonScalar}}};

// One copy of a stack's array, read entry by entry: the entries, or why
// the game cannot hold them (a later copy of the key may still replace it,
// as the JSON reader keeps the last).
struct _StackRead {
  std::vector<UndoEntryRef> entries;
  std::exception_ptr failure;
};

_StackRead _readStackItems(JsonReader& json, const char* key) {
  _StackRead stack;
  json.enterArray();
  while (json.nextItem()) {
    if (stack.failure) {
      json.skip();
      continue;
    }
    const ordered_json item = json.read(kUndoEntryJson);
    try {
      auto entry = std::make_shared<const UndoEntry>(UndoEntry::fromJson(item));
      _requireAcceptedImage(entry->bytes, std::string("an image of \"") + key + "\"");
      stack.entries.push_back(std::move(entry));
    } catch (const std::exception&) {
      stack.failure = std::current_exception();
    }
  }
  return stack;
}

// Reads a game file's text (whole, or with its stacks' arrays left empty)
// as fromJson reads its object, without a JSON tree of it: the fields by
// their shape, each stack's entries one at a time, so that neither a long
// history nor a text of millions of small values costs more than the
// entries it holds. Throws JsonTextError for a text that is not JSON.
SavedGame _readGameText(std::string_view text, qint64* revision) {
  JsonReader json(text);
  if (!json.atObject()) {
    json.skip();
    json.finish();
    _fail("not a map");
  }
  ordered_json fields = ordered_json::object();
  std::optional<_StackRead> undo, redo;
  json.enterObject();
  std::string key;
  while (json.nextMember(key)) {
    const bool isUndo = key == "undoStack", isRedo = key == "redoStack";
    if ((isUndo || isRedo) && json.atArray()) {
      (isUndo ? undo : redo) = _readStackItems(json, key.c_str());
      fields[key] = ordered_json::array();
    } else if (const JsonShape* shape = kGameJson.member(key)) {
      fields[key] = json.read(*shape);
      if (isUndo) undo.reset();
      if (isRedo) redo.reset();
    } else {
      json.skip();
    }
  }
  json.finish();
  if (revision) *revision = _fileRevision(fields);
  return _gameOf(fields, [&](const char* key) {
    const std::optional<_StackRead>& read = std::string_view(key) == "undoStack" ? undo : redo;
    if (!read) return _readStack(fields, key);
    if (read->failure) std::rethrow_exception(read->failure);
    return read->entries;
  });
}

}  // namespace

SavedGame SavedGame::fromJson(const ordered_json& json) {
  return _gameOf(json, [&json](const char* key) { return _readStack(json, key); });
}

SavedGame SavedGame::fromFileText(const QByteArray& text, qint64* revision) {
  const std::string_view view(text.constData(), text.size());
  const std::optional<StackSpans> spans = findCheckedStacks(view);
  if (!spans) return _readGameText(view, revision);
  qint64 at = 0;
  SavedGame game = _readGameText(textOutsideStacks(view, *spans), &at);
  if (revision) *revision = at;
  game.history_ = std::make_shared<const GameHistory>(GameHistory::InFile{at, text.size(), *spans});
  return game;
}

qint64 gameFileRevision(std::string_view text, const StackSpans& spans) {
  try {
    const ordered_json outside = readJsonText(textOutsideStacks(text, spans), kGameJson);
    return outside.is_object() ? _fileRevision(outside) : 0;
  } catch (const JsonTextError&) {
    return 0;
  }
}

QString playerNameOf(const SavedGame& game) {
  QString kind = game.mapType() == SudokuMapType::square ? QStringLiteral("Square") : QStringLiteral("Irregular");
  if (game.adjType() == SudokuAdjType::xSudoku) kind += QStringLiteral(" X");
  return kind + ' ' + label(game.difficulty());
}

qint64 thumbSigOf(const QByteArray& puzzleBytes) {
  // The first eight bytes of the MD5 digest, without the sign bit: stable
  // across runs and platforms, unlike qHash.
  const QByteArray digest = QCryptographicHash::hash(puzzleBytes, QCryptographicHash::Md5);
  return static_cast<qint64>(qFromBigEndian<quint64>(digest.constData()) & 0x7FFF'FFFF'FFFF'FFFFull);
}

bool isCanonicalUuid(const QString& text) {
  return QUuid::fromString(text).toString(QUuid::WithoutBraces) == text;
}
