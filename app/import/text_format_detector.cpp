/*
 * Reads puzzle text in seven formats into a ParsedPuzzle. TextFormatDetector::parse refuses blank
 * or oversized text, then walks the static parser list in order, calling detect and then parse on
 * each; a parser whose detect accepts but whose parse fails hands the text on. Most parsers reduce
 * their text to 81 cell characters and pass it to _squareFrom81, which checks them through
 * _cluesFrom81 and fills a square puzzle with boxGroupMap(). The kivara link can read its own
 * regions, and the JSON parser carries a whole SavedGame. The parser list and the compiled
 * patterns are function-local statics, built on first use.
 */
#include "app/import/text_format_detector.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/import/coaching_site.h"
#include "app/models/saved_game.h"

namespace {

bool _isClueChar(QChar c) { return c >= u'1' && c <= u'9'; }
// A '0' is an empty cell, not a clue, so it never counts toward the clue total.
bool _isEmptyChar(QChar c) { return c == u'.' || c == u'0' || c == u'_' || c == u'*'; }

bool _isGridCharacter(QChar c) { return c == u'|' || c == u'+' || c == u'-'; }

// The text without white space and, when asked, without "|", "+" and "-".
QString _cellsOnly(const QString& text, bool dropGridCharacters) {
  // Reserving the input size avoids regrowth, because the kept text can never be longer than the
  // input.
  QString kept;
  kept.reserve(text.size());
  for (QChar c : text)
    if (!c.isSpace() && !(dropGridCharacters && _isGridCharacter(c))) kept.append(c);
  return kept;
}

// 81 cell characters to clues; an empty or a complete grid is refused.
std::optional<std::vector<int>> _cluesFrom81(const QString& text) {
  // Any other length fails before a single cell is read.
  if (text.size() != 81) return std::nullopt;
  std::vector<int> clues(81);
  int count = 0;
  for (int cell = 0; cell < 81; ++cell) {
    const QChar c = text[cell];
    if (_isClueChar(c)) {
      // A clue's value is its code minus '0', so '7' gives 7; empty cells keep the 0 the vector
      // was built with.
      clues[cell] = c.unicode() - u'0';
      ++count;
    } else if (!_isEmptyChar(c)) {
      return std::nullopt;
    }
  }
  // A text of 81 '.' gives count 0 and a fully filled grid gives count 81; both fail even though
  // every character is valid.
  if (count == 0 || count == 81) return std::nullopt;
  return clues;
}

// 81 region digits, each region exactly nine times; regions need not be
// connected here.
std::optional<std::vector<int>> _groupMapFrom81(const QString& text) {
  if (text.size() != 81) return std::nullopt;
  std::vector<int> groups(81);
  int sizes[9] = {};
  for (int cell = 0; cell < 81; ++cell) {
    const QChar c = text[cell];
    // Region digits run from '0' to '8', so each one indexes sizes directly; a '9' fails here
    // before it could index past the nine entries.
    if (c < u'0' || c > u'8') return std::nullopt;
    groups[cell] = c.unicode() - u'0';
    ++sizes[groups[cell]];
  }
  // Ten '0's leave some other region with eight cells, so the map is refused.
  for (int size : sizes)
    if (size != 9) return std::nullopt;
  return groups;
}

// This is the shared end of the clue-text parsers. The regions are always boxGroupMap() and the
// map is square; the rule defaults to normal and the source link to none.
std::optional<ParsedPuzzle> _squareFrom81(const QString& text, const QString& format,
                                          SudokuAdjType adjType = SudokuAdjType::normal,
                                          std::optional<QString> sourceUri = std::nullopt) {
  std::optional<std::vector<int>> clues = _cluesFrom81(text);
  if (!clues) return std::nullopt;
  ParsedPuzzle puzzle;
  puzzle.clues = std::move(*clues);
  puzzle.groupMap = boxGroupMap();
  puzzle.mapType = SudokuMapType::square;
  puzzle.adjType = adjType;
  puzzle.format = format;
  puzzle.sourceUri = std::move(sourceUri);
  return puzzle;
}

// Percent-decodes a query value as UTF-8, keeping "+". A "%" without two
// hexadecimal digits after it, or bytes that are not UTF-8, fail.
std::optional<QString> _percentDecoded(const QString& value) {
  // The lookahead flags a '%' that is not followed by two hexadecimal digits, so a value such as
  // '%4' or '%zz' fails.
  static const QRegularExpression malformedEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
  if (value.contains(malformedEscape)) return std::nullopt;
  // A fresh stateless decoder is made for each call, and hasError reports bytes that are not
  // UTF-8, e.g. a lone '%FF'.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = decoder(QByteArray::fromPercentEncoding(value.toUtf8()));
  if (decoder.hasError()) return std::nullopt;
  return decoded;
}

const QRegularExpression& _kivaraUrlPattern() {
  static const QRegularExpression pattern(QStringLiteral("^kivara:/{0,2}import\\?"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// "http(s)://(www.)<host>/(<ll>(-<ll>)/)<path segment>/<81 cells>" followed by
// "/", "?", "#" or the end; case-sensitive.
const QRegularExpression& _coachUrlPattern() {
  // Capture 1 is the path segment, later searched for 'x-sudoku'; capture 2 is the 81 cells, made
  // of digits and dots only. The host is escaped so its dots match literally. The pattern is not
  // anchored, so the link may sit inside other text.
  static const QRegularExpression pattern(
      QStringLiteral("https?://(?:www\\.)?") + QRegularExpression::escape(QString::fromUtf8(kCoachingSite.host)) +
      QStringLiteral("/(?:[a-z]{2}(?:-[a-z]{2})?/)?([a-z-]+)/([0-9.]{81})(?:[/?#]|$)"));
  return pattern;
}

// The cell lines of a grid-lines text, or none when there are not exactly
// nine lines of nine cells.
std::optional<QString> _gridCellLines(const QString& text) {
  QString joined;
  int lineCount = 0;
  // Lines are split on '\n' only; trimmed() then removes a trailing '\r', so text with CRLF line
  // ends reads the same.
  for (const QString& rawLine : text.split(u'\n')) {
    const QString line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    QString cells;
    for (QChar c : line)
      if (!_isGridCharacter(c) && c != u' ' && c != u'\t') cells.append(c);
    // A line of layout alone, such as '------+------+------', counts as no line.
    if (cells.isEmpty()) continue;
    // Reading stops at the first tenth line or the first line whose cell count is not nine, e.g.
    // '12345678'.
    if (++lineCount > 9 || cells.size() != 9) return std::nullopt;
    joined += cells;
  }
  // Fewer than nine cell lines also fail.
  if (lineCount != 9) return std::nullopt;
  return joined;
}

// The 81 trimmed fields of a comma- or semicolon-separated text, empty fields
// as ".", or none.
std::optional<QStringList> _csvFields(const QString& text) {
  const QString trimmed = text.trimmed();
  // Text with no ',' or ';' is never CSV, even when it has line breaks, so it is left to the other
  // parsers.
  if (!trimmed.contains(u',') && !trimmed.contains(u';')) return std::nullopt;
  // Count first: a long text of separators is refused without being split.
  const auto separatorCount = std::count_if(trimmed.begin(), trimmed.end(),
                                            [](QChar c) { return c == u',' || c == u';' || c == u'\n'; });
  // 81 fields need exactly 80 separators. Commas, semicolons and line breaks count alike, so nine
  // lines of eight commas each pass: 72 commas plus 8 line breaks.
  if (separatorCount != 80) return std::nullopt;
  static const QRegularExpression separators(QStringLiteral("[,;\\n]"));
  QStringList fields = trimmed.split(separators);
  for (QString& field : fields) {
    field = field.trimmed();
    // An empty field, such as the one between ',,', becomes '.', an empty cell.
    if (field.isEmpty()) field = QStringLiteral(".");
  }
  return fields;
}

}  // namespace

bool KvrJsonParser::detect(const QString& text) const {
  // This is a shape check only: the first character that is not white space must be '{', and both
  // quoted key names must appear somewhere in the text. The JSON is not parsed here.
  int start = 0;
  while (start < text.size() && text[start].isSpace()) ++start;
  return QStringView(text).sliced(start).startsWith(u'{') && text.contains(QLatin1String("\"puzzleBytes\"")) &&
         text.contains(QLatin1String("\"mapType\""));
}

// The game as the file holds it, its byte images checked by the bridge (the
// game's reader refuses any image the engine must not load). Its uuid is the
// file's and is never given to the album: an imported game gets a new one.
std::optional<ParsedPuzzle> KvrJsonParser::parse(const QString& text) const {
  const nlohmann::ordered_json json =
      nlohmann::ordered_json::parse(text.trimmed().toStdString(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  std::shared_ptr<const SavedGame> game;
  try {
    game = std::make_shared<const SavedGame>(SavedGame::fromJson(json));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  ParsedPuzzle puzzle;
  // The clues are all zero and the regions are boxGroupMap(); the puzzle's content travels in
  // savedGame, and only the map and adjacency types are copied out.
  puzzle.clues.assign(81, 0);
  puzzle.groupMap = boxGroupMap();
  puzzle.mapType = game->mapType();
  puzzle.adjType = game->adjType();
  puzzle.format = QStringLiteral("kvrjson");
  puzzle.savedGame = std::move(game);
  return puzzle;
}

bool KivaraUrlParser::detect(const QString& text) const { return _kivaraUrlPattern().match(text.trimmed()).hasMatch(); }

std::optional<ParsedPuzzle> KivaraUrlParser::parse(const QString& text) const {
  const QString link = text.trimmed();
  if (!_kivaraUrlPattern().match(link).hasMatch()) return std::nullopt;

  QHash<QString, QString> parameters;
  // The pattern guarantees a '?', so the slice starts just after the first one.
  const QString query = link.sliced(link.indexOf(u'?') + 1);
  for (const QString& part : query.split(u'&')) {
    const qsizetype equals = part.indexOf(u'=');
    // A part without '=' is skipped, and a value that does not decode fails the whole link. A
    // repeated key keeps its last value, because insert replaces the earlier one.
    if (equals < 0) continue;
    std::optional<QString> value = _percentDecoded(part.sliced(equals + 1));
    if (!value) return std::nullopt;
    parameters.insert(part.first(equals), *value);
  }

  const auto clueText = parameters.constFind(QStringLiteral("c"));
  // The 'c' parameter is required.
  if (clueText == parameters.cend()) return std::nullopt;
  std::optional<std::vector<int>> clues = _cluesFrom81(*clueText);
  if (!clues) return std::nullopt;

  ParsedPuzzle puzzle;
  puzzle.clues = std::move(*clues);
  // Only the exact value '1' selects irregular or xSudoku. A missing key gives an empty string
  // from value(), and so the default.
  puzzle.mapType = parameters.value(QStringLiteral("m")) == u"1" ? SudokuMapType::irregular : SudokuMapType::square;
  puzzle.adjType = parameters.value(QStringLiteral("a")) == u"1" ? SudokuAdjType::xSudoku : SudokuAdjType::normal;
  const auto regionText = parameters.constFind(QStringLiteral("g"));
  if (regionText != parameters.cend()) {
    std::optional<std::vector<int>> groups = _groupMapFrom81(*regionText);
    // A 'g' that is present but malformed fails the link; the parser does not fall back to the
    // boxes.
    if (!groups) return std::nullopt;
    puzzle.groupMap = std::move(*groups);
    // Regions other than the boxes make an irregular board whatever "m"
    // says: a square game keeps the boxes, and its share link (which then
    // carries no regions) must read back as the same puzzle.
    if (puzzle.groupMap != boxGroupMap()) puzzle.mapType = SudokuMapType::irregular;
  } else {
    puzzle.groupMap = boxGroupMap();
  }
  puzzle.format = QStringLiteral("kivara-url");
  puzzle.sourceUri = link;
  return puzzle;
}

bool SudokuCoachUrlParser::detect(const QString& text) const {
  return _coachUrlPattern().match(text.trimmed()).hasMatch();
}

std::optional<ParsedPuzzle> SudokuCoachUrlParser::parse(const QString& text) const {
  // The match is the first coaching link anywhere in the trimmed text.
  const QRegularExpressionMatch match = _coachUrlPattern().match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  // Any path segment that contains 'x-sudoku' sets the xSudoku rule.
  const SudokuAdjType adjType =
      match.capturedView(1).contains(u"x-sudoku") ? SudokuAdjType::xSudoku : SudokuAdjType::normal;
  // captured(0) is the matched link alone, including the '/', '?' or '#' that ends it if there is
  // one, and it becomes sourceUri.
  return _squareFrom81(match.captured(2), QString::fromUtf8(kCoachingSite.formatLabel), adjType, match.captured(0));
}

bool GridLinesParser::detect(const QString& text) const { return _gridCellLines(text).has_value(); }

std::optional<ParsedPuzzle> GridLinesParser::parse(const QString& text) const {
  const std::optional<QString> cells = _gridCellLines(text);
  if (!cells) return std::nullopt;
  return _squareFrom81(*cells, QStringLiteral("grid-lines"));
}

bool CsvParser::detect(const QString& text) const { return _csvFields(text).has_value(); }

std::optional<ParsedPuzzle> CsvParser::parse(const QString& text) const {
  const std::optional<QStringList> fields = _csvFields(text);
  if (!fields) return std::nullopt;
  QString cells;
  for (const QString& field : *fields) {
    // Each field must be one character, so a field such as '12' fails instead of spilling into the
    // next cell.
    if (field.size() != 1) return std::nullopt;
    cells += field;
  }
  return _squareFrom81(cells, QStringLiteral("csv"));
}

// Only white space is removed, so any 81 remaining characters are detected, and _squareFrom81 then
// refuses the ones that are not cell characters.
bool EightyOneStringParser::detect(const QString& text) const { return _cellsOnly(text, false).size() == 81; }

std::optional<ParsedPuzzle> EightyOneStringParser::parse(const QString& text) const {
  return _squareFrom81(_cellsOnly(text, false), QStringLiteral("81-string"));
}

// This parser is tried last and drops the box layout too, so a grid drawn with '|', '+' and '-' on
// any number of lines still reads.
bool PlainGridParser::detect(const QString& text) const { return _cellsOnly(text, true).size() == 81; }

std::optional<ParsedPuzzle> PlainGridParser::parse(const QString& text) const {
  return _squareFrom81(_cellsOnly(text, true), QStringLiteral("plain-grid"));
}

const std::vector<std::unique_ptr<TextFormatParser>>& TextFormatDetector::parsers() {
  // The lambda runs once, on the first call. The push order is the order in which parse tries the
  // parsers, so the JSON and link formats come before the loose character counts.
  static const std::vector<std::unique_ptr<TextFormatParser>> list = [] {
    std::vector<std::unique_ptr<TextFormatParser>> built;
    built.push_back(std::make_unique<KvrJsonParser>());
    built.push_back(std::make_unique<KivaraUrlParser>());
    built.push_back(std::make_unique<SudokuCoachUrlParser>());
    built.push_back(std::make_unique<GridLinesParser>());
    built.push_back(std::make_unique<CsvParser>());
    built.push_back(std::make_unique<EightyOneStringParser>());
    built.push_back(std::make_unique<PlainGridParser>());
    return built;
  }();
  return list;
}

std::optional<QString> TextFormatDetector::sizeProblem(const QString& text) {
  if (text.size() > kMaxGameFileLength)
    return QStringLiteral("This text is too long to import (more than %1 characters).").arg(kMaxGameFileLength);
  // A text between kMaxTextLength and kMaxGameFileLength passes only when KvrJsonParser's shape
  // check takes it for a game file.
  if (text.size() > kMaxTextLength && !KvrJsonParser().detect(text))
    return QStringLiteral("This text is too long to be a puzzle (more than %1 characters).").arg(kMaxTextLength);
  return std::nullopt;
}

std::optional<ParsedPuzzle> TextFormatDetector::parse(const QString& text) const {
  // The size check runs before any parser, so an overlong text never reaches their scans.
  if (text.trimmed().isEmpty() || sizeProblem(text)) return std::nullopt;
  for (const std::unique_ptr<TextFormatParser>& parser : parsers()) {
    if (!parser->detect(text)) continue;
    if (std::optional<ParsedPuzzle> puzzle = parser->parse(text)) return puzzle;
  }
  return std::nullopt;
}
