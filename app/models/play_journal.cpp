/*
 * Writes and joins play journals. playJournalText puts a one-line JSON header before the play's
 * file text; the header names the game file's revision, size and outside-stacks digest, and the
 * kept undo and redo counts. joinPlayJournal parses that header and checks it against the file. It
 * then either returns a reason (damaged, stale or older), or splices the file's kept leading steps
 * under the play's own in each stack and records the new stack spans.
 */
#include "app/models/play_journal.h"

#include <nlohmann/json.hpp>

#include <cstdint>

#include <exception>

#include "app/models/saved_game.h"

using nlohmann::ordered_json;

namespace {

// Any other header version, earlier ones included, reads as damaged.
constexpr int kJournalVersion = 2;

// A missing count means every step is kept, written as the string "all".
ordered_json _keptToJson(const std::optional<std::size_t>& kept) {
  return kept ? ordered_json(*kept) : ordered_json("all");
}

// The value of `key` in `object`; null when there is none, or `object` is no
// JSON object.
const ordered_json* _member(const ordered_json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A count of steps kept as the header spells it; false for anything else.
bool _keptFromJson(const ordered_json& header, const char* stack, std::optional<std::size_t>& kept) {
  const ordered_json* keep = _member(header, "keep");
  const ordered_json* value = keep ? _member(*keep, stack) : nullptr;
  if (!value) return false;
  if (value->is_string() && value->get<std::string>() == "all") {
    kept.reset();
    return true;
  }
  // A negative or fractional count is not unsigned and is refused, as is any string other than
  // "all".
  if (!value->is_number_unsigned()) return false;
  kept = value->get<std::size_t>();
  return true;
}

// The text of the entry at `index` of a stack's array text, without the
// separators around it; none when the array holds no such entry.
std::optional<std::string_view> _entryAt(std::string_view array, std::size_t index) {
  // The entry is whatever the prefix through index+1 entries has beyond the prefix through index
  // entries, with leading separators dropped.
  const std::optional<LeadingEntries> before = leadingEntries(array, index);
  const std::optional<LeadingEntries> through = leadingEntries(array, index + 1);
  if (!before || !through) return std::nullopt;
  std::string_view entry = through->text.substr(before->text.size());
  const std::size_t first = entry.find_first_not_of(" \t\r\n,");
  return first == std::string_view::npos ? std::string_view() : entry.substr(first);
}

std::size_t _entryCount(std::string_view array) {
  // nullopt asks for every entry; an unreadable array counts as zero.
  const std::optional<LeadingEntries> all = leadingEntries(array, std::nullopt);
  return all ? all->count : 0;
}

JoinedPlay _notJoined(JoinedPlay::Outcome outcome, const QString& why) {
  JoinedPlay result;
  result.outcome = outcome;
  result.why = why;
  return result;
}

}  // namespace

GameFileState gameFileStateOf(std::string_view text, const StackSpans& spans, qint64 revision) {
  return {revision, static_cast<qsizetype>(text.size()), digestOutsideStacks(text, spans)};
}

QByteArray playJournalText(const GameFileState& file, const KeptSteps& kept, const QByteArray& gameText) {
  ordered_json header = {{"version", kJournalVersion},
                         {"file", {{"revision", file.revision}, {"size", file.size}, {"outside", file.digest}}},
                         {"keep", {{"undo", _keptToJson(kept.undo)}, {"redo", _keptToJson(kept.redo)}}}};
  // dump() without indent gives a single line, which the joiner's search for the first newline
  // relies on.
  QByteArray text = QByteArray::fromStdString(header.dump());
  text.reserve(text.size() + 1 + gameText.size());
  return text.append('\n').append(gameText);
}

JoinedPlay joinPlayJournal(std::string_view file, std::string_view journal) {
  using Outcome = JoinedPlay::Outcome;
  // The header is compact JSON, which holds no line break.
  const std::size_t lineEnd = journal.find('\n');
  if (lineEnd == std::string_view::npos) return _notJoined(Outcome::damaged, "it has no header line");
  // Parsing without exceptions yields a discarded value on bad JSON; _member then finds nothing,
  // so bad text falls to the damaged check below.
  const ordered_json header = ordered_json::parse(journal.substr(0, lineEnd), nullptr, false);
  const ordered_json* version = _member(header, "version");
  const ordered_json* named = _member(header, "file");
  const ordered_json* revision = named ? _member(*named, "revision") : nullptr;
  const ordered_json* size = named ? _member(*named, "size") : nullptr;
  const ordered_json* outside = named ? _member(*named, "outside") : nullptr;
  KeptSteps kept;
  if (!version || !version->is_number_unsigned() || version->get<std::size_t>() != kJournalVersion || !revision ||
      !revision->is_number_unsigned() || !size || !size->is_number_unsigned() || !outside || !outside->is_string() ||
      !_keptFromJson(header, "undo", kept.undo) || !_keptFromJson(header, "redo", kept.redo))
    return _notJoined(Outcome::damaged, "its header is not one this program writes");
  // A revision or size past what a file can have is no state of a file.
  constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(INT64_MAX);
  // This check comes before the casts to qint64 and qsizetype below.
  if (revision->get<std::uint64_t>() > kLargest || size->get<std::uint64_t>() > kLargest)
    return _notJoined(Outcome::damaged, "its header names no state a game file can have");

  // A thrown error and a missing layout both read as damaged, each with its own reason.
  std::optional<StackSpans> fileSpans;
  try {
    fileSpans = findCheckedStacks(file);
  } catch (const std::exception& error) {
    return _notJoined(Outcome::damaged, QStringLiteral("the game file's history cannot be read: %1")
                                            .arg(QString::fromUtf8(error.what())));
  }
  if (!fileSpans) return _notJoined(Outcome::damaged, "the game file is not laid out as this program writes it");
  const qint64 fileRevision = gameFileRevision(file, *fileSpans);
  const GameFileState named_{static_cast<qint64>(revision->get<std::uint64_t>()),
                             static_cast<qsizetype>(size->get<std::uint64_t>()), outside->get<std::string>()};
  // A journal naming an older revision skips the exact-state check, and only the redundancy test
  // below can clear it. A same or newer revision must match revision, size and digest exactly.
  const bool olderRevision = named_.revision < fileRevision;
  if (!olderRevision && gameFileStateOf(file, *fileSpans, fileRevision) != named_)
    return _notJoined(Outcome::stale, "the game file is not the one it was written for");

  const std::string_view game = journal.substr(lineEnd + 1);
  std::optional<StackSpans> gameSpans;
  try {
    gameSpans = findCheckedStacks(game);
  } catch (const std::exception& error) {
    return _notJoined(Outcome::damaged, QString::fromUtf8(error.what()));
  }
  // The play text must hold both stacks with undo first, the order the splice below walks.
  if (!gameSpans || !gameSpans->undo || !gameSpans->redo || gameSpans->undo->end > gameSpans->redo->begin)
    return _notJoined(Outcome::damaged, "its play is not laid out as this program writes it");
  if (olderRevision) {
    // A journal is redundant only when the file holds its last step where
    // the play had it: its kept steps and its own, the last of them the
    // same entry. Anything else may be play the file never got.
    const std::string_view added = gameSpans->undo->of(game);
    const std::size_t own = _entryCount(added);
    const std::string_view held = fileSpans->undo ? fileSpans->undo->of(file) : std::string_view("[]");
    const std::optional<std::string_view> last = own > 0 ? _entryAt(added, own - 1) : std::nullopt;
    const std::optional<std::string_view> there =
        own > 0 && kept.undo ? _entryAt(held, *kept.undo + own - 1) : std::nullopt;
    if (last && there && *last == *there)
      return _notJoined(Outcome::older, "the game file was written whole after it, with its last step");
    return _notJoined(Outcome::stale, "the game file was written whole after it, without its last step in place");
  }

  std::string stacks[2];
  const std::optional<TextSpan> fileStacks[2] = {fileSpans->undo, fileSpans->redo};
  const std::optional<std::size_t> keeps[2] = {kept.undo, kept.redo};
  const TextSpan gameStacks[2] = {*gameSpans->undo, *gameSpans->redo};
  for (int i = 0; i < 2; ++i) {
    const std::string_view held = fileStacks[i] ? fileStacks[i]->of(file) : std::string_view("[]");
    // Takes the first keeps[i] entries of the file's stack, or all of them; a stack with fewer
    // entries gives none.
    const std::optional<LeadingEntries> leading = leadingEntries(held, keeps[i]);
    if (!leading) return _notJoined(Outcome::damaged, "it keeps more steps than the game file holds");
    stacks[i] = joinedStack(*leading, gameStacks[i].of(game));
  }

  JoinedPlay joined;
  joined.outcome = Outcome::joined;
  const auto append = [&joined](std::string_view part) {
    joined.text.append(part.data(), static_cast<qsizetype>(part.size()));
  };
  // Play text plus both joined stacks overestimates the size, since each play stack is replaced
  // rather than kept.
  joined.text.reserve(static_cast<qsizetype>(game.size() + stacks[0].size() + stacks[1].size()));
  qsizetype at = 0;
  // Copies the play text up to each stack, writes the joined stack in its place, records its span
  // in the new text, and resumes after the old stack.
  for (int i = 0; i < 2; ++i) {
    append(game.substr(at, gameStacks[i].begin - at));
    const qsizetype begin = joined.text.size();
    append(stacks[i]);
    (i == 0 ? joined.spans.undo : joined.spans.redo) = TextSpan{begin, joined.text.size()};
    at = gameStacks[i].end;
  }
  append(game.substr(at));
  return joined;
}
