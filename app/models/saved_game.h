// One album game as an immutable value: the puzzle as the engine's byte
// image, the play state and undo history when it was last left, and for
// imported puzzles where it came from. Games are shared between the store
// and the screens as SavedGameRef.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/models/game_history.h"
#include "app/models/puzzle_origin.h"
#include "app/models/stored_files.h"
#include "app/puzzle/puzzle_types.h"
#include "app/puzzle/undo_entry.h"

// The compact JSON text of undo entries, kept for the next write: an entry
// never changes, so the text made for it once is written again as it is, and
// a write costs only the entries new since the last. Used by one thread at a
// time.
class EntryTexts {
 public:
  const std::string& textOf(const UndoEntryRef& entry);
  // Forgets the entries not asked for since the last call.
  void forgetUnused();

 private:
  struct Text {
    UndoEntryRef entry;  // held, so that its address names no other entry
    std::string text;
    bool used = true;
  };
  std::unordered_map<const UndoEntry*, Text> texts_;
};

// A game file's content that cannot be read as a game.
class SavedGameFormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// What a SavedGame is made of, named field by field, so that a producer
// writes `SavedGame({.uuid = ..., .distance = ...})` and leaves out what a
// fresh, unplayed game has: not won, no clock, no flags, no history, no
// origin.
struct SavedGameFields {
  QString uuid;
  QDateTime created;  // local time, as localTimeFromJson (puzzle_origin.h) holds it
  SudokuDifficulty difficulty = SudokuDifficulty::quickie;
  SudokuMapType mapType = SudokuMapType::square;
  SudokuAdjType adjType = SudokuAdjType::normal;
  bool userHasWon = false;
  int distance = 0;
  QByteArray puzzleBytes;
  std::vector<int> colorMap;
  // The codes written to the file; none stands for the code of the value
  // above, which every producer but the file reader passes. The reader keeps
  // the map-type and diagonal-rule codes as stored.
  std::optional<int> mapTypeCode;
  std::optional<int> adjTypeCode;
  std::optional<int> difficultyCode;
  int elapsedSeconds = 0;
  bool digitAssistant = false;
  bool checkAnswer = false;
  std::vector<UndoEntryRef> undoStack;
  std::vector<UndoEntryRef> redoStack;
  std::optional<PuzzleOriginInfo> origin;
};

class SavedGame {
 public:
  explicit SavedGame(SavedGameFields fields);
  // The game of `fields` with `history` for its stacks (those of `fields`
  // are not used): a play whose history is another game's, unchanged.
  SavedGame(SavedGameFields fields, GameHistoryRef history);
  // The same game with `history` for its stacks.
  SavedGame withHistory(GameHistoryRef history) const;
  // What the game is made of, its history opened and its codes as held:
  // the start of a copy with some fields changed.
  SavedGameFields fields() const;

  const QString& uuid() const { return uuid_; }
  const QDateTime& created() const { return created_; }
  SudokuDifficulty difficulty() const { return difficulty_; }
  SudokuMapType mapType() const { return mapType_; }
  SudokuAdjType adjType() const { return adjType_; }
  bool userHasWon() const { return userHasWon_; }
  int distance() const { return distance_; }
  const QByteArray& puzzleBytes() const { return puzzleBytes_; }
  const std::vector<int>& colorMap() const { return colorMap_; }
  int mapTypeCode() const { return mapTypeCode_; }
  int adjTypeCode() const { return adjTypeCode_; }
  int difficultyCode() const { return difficultyCode_; }
  int elapsedSeconds() const { return elapsedSeconds_; }
  bool digitAssistant() const { return digitAssistant_; }
  bool checkAnswer() const { return checkAnswer_; }
  // The undo and redo stacks the game holds; empty for a history left in
  // its file, which only the album's owner of the game files reads back.
  GameHistory::Stacks heldHistory() const {
    const GameHistory::Stacks* held = history_->held();
    return held ? *held : GameHistory::Stacks{};
  }
  std::vector<UndoEntryRef> undoStack() const { return heldHistory().undo; }
  std::vector<UndoEntryRef> redoStack() const { return heldHistory().redo; }
  const GameHistory& history() const { return *history_; }
  const GameHistoryRef& historyRef() const { return history_; }
  const std::optional<PuzzleOriginInfo>& origin() const { return origin_; }
  // The signature of the puzzle bytes, the same in every run; it names the
  // game's grid image and tells the thumbnail cache whether a picture is
  // current.
  qint64 thumbSig() const { return thumbSig_; }

  // The game file's object, keys in the file's order, schemaVersion 2.
  nlohmann::ordered_json toJson() const;
  // How a game file's content is made.
  struct FileTextOptions {
    // The file's revision, written after every other field; 0 writes none.
    qint64 revision = 0;
    // The stacks' array texts of the file a history that is not held stands
    // on, copied from there byte for byte (for a history still being built,
    // the moves made since are spliced onto its undo array).
    const StackTexts* stored = nullptr;
    // Supplies and keeps the entries' texts.
    EntryTexts* texts = nullptr;
    // The largest game file the reader takes: a held history that would
    // make the file larger loses its oldest undo steps, then the redo steps
    // farthest ahead, until it fits, and the log says so.
    qint64 maxBytes = kMaxStoredGameBytes;
  };
  struct FileText {
    QByteArray text;
    StackSpans spans;        // where the stacks stand in it
    bool shortened = false;  // steps were left out to fit: the oldest undo
    std::size_t undoLeftOut = 0;  // steps and the redo steps farthest ahead
    std::size_t redoLeftOut = 0;
  };
  // The game file's content: toJson as compact UTF-8 JSON with the file's
  // revision after it. Throws std::runtime_error for a history that is not
  // held when no stored texts are given, or that would not fit.
  FileText toFileText(const FileTextOptions& options) const;
  // Reads a game file's object. Throws SavedGameFormatError (or the undo
  // entries' UndoEntryError) for a missing required key, a value of the
  // wrong type, text that is not Base64 or a date, and any byte image the
  // engine's bridge refuses. A colour map that is not nine values 0-3 is
  // derived again from the puzzle's regions; a bad origin only drops the
  // origin.
  static SavedGame fromJson(const nlohmann::ordered_json& json);
  // Reads a game file's content as fromJson reads its object and refuses
  // what fromJson refuses, but leaves the undo and redo stacks in the file
  // (checked, not built; see game_file_text.h), standing at its revision,
  // which `revision` receives too. A stack image that the bridge refuses is
  // found when the history is built, and the game then opens without it.
  // A file whose stacks that reader cannot place has its entries built and
  // held. No JSON tree of the text is made (game_file_json.h): a read costs
  // about the text's size and the entries it holds, whatever the text.
  static SavedGame fromFileText(const QByteArray& text, qint64* revision = nullptr);

 private:
  void _writeFieldsBeforeStacks(nlohmann::ordered_json& json) const;
  void _writeFieldsAfterStacks(nlohmann::ordered_json& json) const;

  QString uuid_;
  QDateTime created_;
  SudokuDifficulty difficulty_;
  SudokuMapType mapType_;
  SudokuAdjType adjType_;
  bool userHasWon_;
  int distance_;
  QByteArray puzzleBytes_;
  std::vector<int> colorMap_;
  int mapTypeCode_;
  int adjTypeCode_;
  int difficultyCode_;
  int elapsedSeconds_;
  bool digitAssistant_;
  bool checkAnswer_;
  std::shared_ptr<const GameHistory> history_;
  std::optional<PuzzleOriginInfo> origin_;
  qint64 thumbSig_;
};

using SavedGameRef = std::shared_ptr<const SavedGame>;

// The revision of the game file `text`, whose stacks stand at `spans`, as
// fromFileText reads it (0 for a file without one, and for one whose fields
// outside the stacks do not read as JSON).
qint64 gameFileRevision(std::string_view text, const StackSpans& spans);

// The game as the player knows it: its board kind and level, such as
// "Square X Easy".
QString playerNameOf(const SavedGame& game);

// The signature of a byte image: a non-negative integer that depends only on
// the bytes.
qint64 thumbSigOf(const QByteArray& puzzleBytes);

// A UUID in its canonical form, lower-case hex digits in 8-4-4-4-12 groups:
// the only names the store turns into file names.
bool isCanonicalUuid(const QString& text);
