// Turns pasted, scanned or linked text into a ParsedPuzzle. Seven parsers are
// tried in a fixed order and the first that recognises the text and can read
// it wins; a parser that recognises a text it cannot read hands it on. Each
// parser receives the text as given and trims it itself.
//
// Cell characters, for every format that reads clues as text: "1"-"9" are
// clues; ".", "0", "_" and "*" are empty cells; anything else refuses the
// text. Region characters are "0"-"8".
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "app/import/parsed_puzzle.h"

class TextFormatParser {
 public:
  virtual ~TextFormatParser() = default;
  virtual bool detect(const QString& text) const = 0;
  virtual std::optional<ParsedPuzzle> parse(const QString& text) const = 0;
};

// The application's own game file: a JSON object with "puzzleBytes" and
// "mapType". The game's byte image must pass the bridge's check.
class KvrJsonParser final : public TextFormatParser {
 public:
  bool detect(const QString& text) const override;
  std::optional<ParsedPuzzle> parse(const QString& text) const override;
};

// The application's own link: kivara://import?m=<map>&a=<rule>&c=<81 clues>[&g=<81 regions>].
class KivaraUrlParser final : public TextFormatParser {
 public:
  bool detect(const QString& text) const override;
  std::optional<ParsedPuzzle> parse(const QString& text) const override;
};

// Solver links of the outside coaching site (kCoachingSite), found anywhere in
// the text.
class SudokuCoachUrlParser final : public TextFormatParser {
 public:
  bool detect(const QString& text) const override;
  std::optional<ParsedPuzzle> parse(const QString& text) const override;
};

// Nine lines of nine cells; "|", "+", "-" and blanks are layout, lines
// starting with "#" are comments.
class GridLinesParser final : public TextFormatParser {
 public:
  bool detect(const QString& text) const override;
  std::optional<ParsedPuzzle> parse(const QString& text) const override;
};

// 81 fields separated by ",", ";" or line breaks; an empty field is an empty cell.
class CsvParser final : public TextFormatParser {
 public:
  bool detect(const QString& text) const override;
  std::optional<ParsedPuzzle> parse(const QString& text) const override;
};

// 81 cell characters once white space is removed.
class EightyOneStringParser final : public TextFormatParser {
 public:
  bool detect(const QString& text) const override;
  std::optional<ParsedPuzzle> parse(const QString& text) const override;
};

// 81 cell characters once white space and "|", "+", "-" are removed.
class PlainGridParser final : public TextFormatParser {
 public:
  bool detect(const QString& text) const override;
  std::optional<ParsedPuzzle> parse(const QString& text) const override;
};

class TextFormatDetector {
 public:
  // Texts longer than this are not read: no puzzle format needs more, and a
  // huge paste would stall the window while every parser scans it.
  static constexpr int kMaxTextLength = 64 * 1024;
  // A game file carries its whole undo and redo history (about 7000
  // characters a move), so it may be longer.
  static constexpr int kMaxGameFileLength = 8 * 1024 * 1024;

  // The first parser's puzzle, or none for a blank text, a text over its size
  // limit, or one that no parser reads.
  std::optional<ParsedPuzzle> parse(const QString& text) const;

  // Why a text is not read at all because of its length, or none.
  static std::optional<QString> sizeProblem(const QString& text);

  // The parsers in the order they are tried.
  static const std::vector<std::unique_ptr<TextFormatParser>>& parsers();
};
