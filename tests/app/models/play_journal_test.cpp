// ctest-labels: tsan
// Play journals: the play of a long game written beside its file. Joined to
// the file it was written for, a journal gives the play's own file byte for
// byte, whatever moves, undos and redos came since the file was written; a
// journal for another state of the file, or one that cannot be read, is
// never joined. A start joins the journal left by a stop into the file, and
// the play is never lost on the way.
#include "app/models/play_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/support/album_on_disk.h"
#include "tests/app/support/temporary_games_folder.h"
#include "tests/app/support/wait_for.h"

using namespace kivara::test;

namespace {

std::string_view viewOf(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

// A game file's text and the state that names it.
struct FileText {
  QByteArray text;
  GameFileState state;
};
FileText fileText(const QByteArray& text) {
  const std::optional<StackSpans> spans = findCheckedStacks(viewOf(text));
  EXPECT_TRUE(spans.has_value());
  if (!spans) return {text, {}};
  return {text, gameFileStateOf(viewOf(text), *spans, gameFileRevision(viewOf(text), *spans))};
}

// The revision a game file's text was written with.
qint64 revisionOf(const QByteArray& text) {
  const std::optional<StackSpans> spans = findCheckedStacks(viewOf(text));
  return spans ? gameFileRevision(viewOf(text), *spans) : -1;
}

// `game` with the stacks `undo` and `redo` in place of its own, at `revision`.
QByteArray withStacks(const SavedGameRef& game, std::vector<UndoEntryRef> undo, std::vector<UndoEntryRef> redo,
                      qint64 revision = 3) {
  return game->withHistory(std::make_shared<const GameHistory>(GameHistory::Stacks{std::move(undo), std::move(redo)}))
      .toFileText({.revision = revision})
      .text;
}

UndoEntryRef entry(int cell) {
  return std::make_shared<const UndoEntry>(UndoEntry{squareBoard()->snapshotBytes(), cell, SudokuMarker::pen, false, false});
}

struct JoinCase {
  const char* name;
  int fileUndo, fileRedo;         // the file's steps
  KeptSteps kept;                 // of them, by the journal
  int addedUndo, addedRedo;       // the journal's own
  JoinedPlay::Outcome outcome;
};

const JoinCase kJoins[] = {
    {"a move on top of every step", 3, 0, {std::nullopt, std::nullopt}, 1, 0, JoinedPlay::Outcome::joined},
    {"no move: the clock only", 3, 2, {std::nullopt, std::nullopt}, 0, 0, JoinedPlay::Outcome::joined},
    {"undone below the file's steps", 3, 1, {1, 0}, 0, 3, JoinedPlay::Outcome::joined},
    {"a new line of play from the start", 3, 1, {0, 0}, 2, 0, JoinedPlay::Outcome::joined},
    {"redo steps kept", 2, 3, {2, 2}, 1, 0, JoinedPlay::Outcome::joined},
    {"an empty file history", 0, 0, {std::nullopt, std::nullopt}, 2, 1, JoinedPlay::Outcome::joined},
    {"every step of the file counted", 3, 2, {3, 2}, 0, 0, JoinedPlay::Outcome::joined},
    {"more undo steps kept than the file has", 3, 0, {4, 0}, 0, 0, JoinedPlay::Outcome::damaged},
    {"more redo steps kept than the file has", 3, 1, {3, 2}, 0, 0, JoinedPlay::Outcome::damaged},
};

// Whatever the file's steps and the play's, the journal joined to its file
// is the play's own file: the steps kept, then those made since.
TEST(PlayJournalJoin, GivesThePlaysOwnFileByteForByte) {
  const SavedGameRef game = goldenGame();
  for (const JoinCase& c : kJoins) {
    SCOPED_TRACE(c.name);
    std::vector<UndoEntryRef> fileUndo, fileRedo, addedUndo, addedRedo;
    for (int i = 0; i < c.fileUndo; ++i) fileUndo.push_back(entry(i));
    for (int i = 0; i < c.fileRedo; ++i) fileRedo.push_back(entry(20 + i));
    for (int i = 0; i < c.addedUndo; ++i) addedUndo.push_back(entry(40 + i));
    for (int i = 0; i < c.addedRedo; ++i) addedRedo.push_back(entry(60 + i));
    const FileText file = fileText(withStacks(goldenGame(), fileUndo, fileRedo));
    const QByteArray journal = playJournalText(file.state, c.kept, withStacks(game, addedUndo, addedRedo, 4));

    const JoinedPlay joined = joinPlayJournal(viewOf(file.text), viewOf(journal));
    ASSERT_EQ(joined.outcome, c.outcome) << joined.why.toStdString();
    if (c.outcome != JoinedPlay::Outcome::joined) continue;
    const auto keep = [](const std::vector<UndoEntryRef>& stack, std::optional<std::size_t> kept) {
      return std::vector<UndoEntryRef>(stack.begin(), stack.begin() + std::ptrdiff_t(kept.value_or(stack.size())));
    };
    std::vector<UndoEntryRef> undo = keep(fileUndo, c.kept.undo), redo = keep(fileRedo, c.kept.redo);
    undo.insert(undo.end(), addedUndo.begin(), addedUndo.end());
    redo.insert(redo.end(), addedRedo.begin(), addedRedo.end());
    EXPECT_EQ(joined.text, withStacks(game, undo, redo, 4)) << "the play's own file at the next revision";
    EXPECT_EQ(findCheckedStacks(viewOf(joined.text))->undo, joined.spans.undo);
    EXPECT_EQ(findCheckedStacks(viewOf(joined.text))->redo, joined.spans.redo);
  }
}

// A file spelt with spaces by another writer keeps its entries' spelling;
// what is joined is still one valid game file.
TEST(PlayJournalJoin, KeepsAFileSpeltWithSpaces) {
  QByteArray spaced = withStacks(goldenGame(), {entry(1), entry(2)}, {});
  const qsizetype undo = spaced.indexOf("\"undoStack\":[") + 13;
  spaced.insert(spaced.indexOf("},{", undo) + 1, " \n ");
  spaced.insert(undo, "  ");
  const qsizetype close = spaced.indexOf("],\"redoStack\"");
  spaced.insert(close, " ");
  for (const KeptSteps kept : {KeptSteps{}, KeptSteps{1, 0}}) {
    const FileText file = fileText(spaced);
    const QByteArray journal = playJournalText(file.state, kept, withStacks(goldenGame(), {entry(3)}, {}, 4));
    const JoinedPlay joined = joinPlayJournal(viewOf(file.text), viewOf(journal));
    ASSERT_EQ(joined.outcome, JoinedPlay::Outcome::joined) << joined.why.toStdString();
    const SavedGame read = SavedGame::fromJson(nlohmann::ordered_json::parse(joined.text.begin(), joined.text.end()));
    std::vector<int> cells;
    for (const UndoEntryRef& step : read.undoStack()) cells.push_back(step->selectedCell);
    EXPECT_EQ(cells, kept.undo ? std::vector<int>({1, 3}) : std::vector<int>({1, 2, 3}));
  }
}

struct RefusedJournalCase {
  const char* name;
  std::function<void(QByteArray& file, QByteArray& journal)> change;
  JoinedPlay::Outcome outcome;
};

// The file the journal goes with is at revision 3.
const RefusedJournalCase kRefused[] = {
    {"the file grew by a byte", [](QByteArray& file, QByteArray&) { file.append(' '); }, JoinedPlay::Outcome::stale},
    {"the file holds another play of the same size",
     [](QByteArray& file, QByteArray&) { file.replace("\"elapsedSeconds\":754", "\"elapsedSeconds\":755"); },
     JoinedPlay::Outcome::stale},
    // A won game's clock stands still: two states of its file can look the
    // same but for their revision. Without the journal's last step it may
    // be another run's write, which the journal's play never reached.
    {"the file written whole since, the same to the byte but its revision",
     [](QByteArray& file, QByteArray&) { file.replace("\"revision\":3", "\"revision\":4"); },
     JoinedPlay::Outcome::stale},
    // Written whole since with the journal's play, and later plays on top:
    // its last step stands where the play had it.
    {"the file written whole since, its last step where the play had it",
     [](QByteArray& file, QByteArray& journal) {
       journal = playJournalText(fileText(file).state, {2, 0}, withStacks(goldenGame(), {entry(5)}, {}, 4));
       file = withStacks(goldenGame(), {entry(1), entry(2), entry(5), entry(7)}, {}, 5);
     },
     JoinedPlay::Outcome::older},
    {"the file written whole since, another step where the play had its last",
     [](QByteArray& file, QByteArray& journal) {
       journal = playJournalText(fileText(file).state, {2, 0}, withStacks(goldenGame(), {entry(5)}, {}, 4));
       file = withStacks(goldenGame(), {entry(1), entry(2), entry(6)}, {}, 5);
     },
     JoinedPlay::Outcome::stale},
    {"a header revision past the largest a file has",
     [](QByteArray&, QByteArray& journal) { journal.replace("\"revision\":3", "\"revision\":9223372036854775808"); },
     JoinedPlay::Outcome::damaged},
    {"a header revision of 2^64 - 1",
     [](QByteArray&, QByteArray& journal) { journal.replace("\"revision\":3", "\"revision\":18446744073709551615"); },
     JoinedPlay::Outcome::damaged},
    {"the file of an earlier revision (put back from a copy)",
     [](QByteArray& file, QByteArray&) { file.replace("\"revision\":3", "\"revision\":2"); },
     JoinedPlay::Outcome::stale},
    {"the file is no game file", [](QByteArray& file, QByteArray&) { file = "not a game"; }, JoinedPlay::Outcome::damaged},
    {"the file's stacks cannot be read",
     [](QByteArray& file, QByteArray&) { file.replace("\"undoStack\":[{", "\"undoStack\":[7,{"); },
     JoinedPlay::Outcome::damaged},
    {"no header line", [](QByteArray&, QByteArray& journal) { journal.replace('\n', ' '); }, JoinedPlay::Outcome::damaged},
    {"a header of another version (an older program's)",
     [](QByteArray&, QByteArray& journal) { journal.replace("\"version\":2", "\"version\":1"); },
     JoinedPlay::Outcome::damaged},
    {"a header without its counts",
     [](QByteArray&, QByteArray& journal) { journal.replace("\"keep\"", "\"kept\""); }, JoinedPlay::Outcome::damaged},
    {"a count that is no number",
     [](QByteArray&, QByteArray& journal) { journal.replace("\"undo\":\"all\"", "\"undo\":-1"); },
     JoinedPlay::Outcome::damaged},
    {"a play cut short", [](QByteArray&, QByteArray& journal) { journal.chop(40); }, JoinedPlay::Outcome::damaged},
    {"a play without its redo steps",
     [](QByteArray&, QByteArray& journal) { journal.replace(",\"redoStack\":[]", ""); }, JoinedPlay::Outcome::damaged},
};

TEST(PlayJournalJoin, RefusesAJournalForAnotherFileOrOneThatCannotBeRead) {
  for (const RefusedJournalCase& c : kRefused) {
    SCOPED_TRACE(c.name);
    FileText file = fileText(withStacks(goldenGame(), {entry(1), entry(2)}, {}));
    QByteArray journal = playJournalText(file.state, {}, withStacks(goldenGame(), {entry(5)}, {}, 4));
    c.change(file.text, journal);
    const JoinedPlay joined = joinPlayJournal(viewOf(file.text), viewOf(journal));
    EXPECT_EQ(joined.outcome, c.outcome);
    EXPECT_FALSE(joined.why.isEmpty());
    EXPECT_TRUE(joined.text.isEmpty());
  }
}

// ---- Through the store: the autosave of a long game, and a start ---------

class PlayJournal : public testing::Test {
 public:
  // Short games stand for long ones: a file of 64 KiB is long, and a
  // journal may take a quarter of the file.
  static constexpr qint64 kLongFileBytes = 64 * 1024, kMaxJournalBytes = 1024 * 1024;
  PlayJournal() { album_.setLimits({.journalFromBytes = kLongFileBytes, .maxJournalBytes = kMaxJournalBytes}); }
  ~PlayJournal() override {
    album_.waitForBackgroundWrites();
    engine_.dispose();
  }

  QString fileOf(const QString& uuid) const { return games_.path() + "/" + uuid + ".kvrjson"; }
  QString journalOf(const QString& uuid) const { return games_.path() + "/" + uuid + ".kvrplay"; }
  static QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // What a start would read of the game: its file with the journal joined in.
  QByteArray readAtAStart(const QString& uuid) const {
    const QByteArray file = bytesOf(fileOf(uuid));
    if (!QFileInfo::exists(journalOf(uuid))) return file;
    const QByteArray journal = bytesOf(journalOf(uuid));
    const JoinedPlay joined = joinPlayJournal(viewOf(file), viewOf(journal));
    EXPECT_EQ(joined.outcome, JoinedPlay::Outcome::joined) << joined.why.toStdString();
    return joined.text;
  }
  // The play's own file at the revision of `text`.
  static QByteArray expectedAs(const SavedGameRef& play, const QByteArray& text) {
    return play->toFileText({.revision = revisionOf(text)}).text;
  }
  // The game in the engine as the autosave snapshots it.
  SavedGameRef snapshot(int seconds) const {
    return std::make_shared<const SavedGame>(SavedGameFields{.uuid = uuid_,
                                                             .created = QDateTime(QDate(2024, 3, 5), QTime(14, 7)),
                                                             .distance = engine_.distance(),
                                                             .puzzleBytes = *engine_.snapshotBytes(),
                                                             .colorMap = engine_.colorMap(),
                                                             .elapsedSeconds = seconds,
                                                             .checkAnswer = engine_.checkAnswer(),
                                                             .undoStack = engine_.undoStack(),
                                                             .redoStack = engine_.redoStack()});
  }
  // The autosave of the game in the engine, once written; the game written.
  SavedGameRef autosave(int seconds) {
    const SavedGameRef play = snapshot(seconds);
    album_.putPlay(play);
    album_.waitForBackgroundWrites();
    return play;
  }
  // Opens a game of `steps` selections, its file written by the writer.
  void openLongGame(int steps) {
    engine_.loadFromFFI(squareBoard(), {0, 1, 0, 1, 0, 1, 0, 1, 0});
    for (int i = 0; i < steps; ++i) engine_.selectCell((i * 7) % 81);
    autosave(0);
  }
  // Starts as the next run would, on the folder as it is.
  struct Started {
    std::vector<SavedGameRef> games;
    QStringList keptAside;  // as told to the player
  };
  Started start() const {
    SavedGameStore started;
    Started result;
    QObject::connect(&started, &SavedGameStore::playJournalsKeptAside,
                     [&result](const QStringList& games) { result.keptAside += games; });
    QFuture<void> loading = started.load();
    EXPECT_TRUE(QTest::qWaitFor([&] { return loading.isFinished(); }, 20000));
    QCoreApplication::processEvents();
    result.games = started.games();
    return result;
  }

  TemporaryGamesFolder games_;
  SavedGameStore album_;
  PuzzleEngine engine_;
  const QString uuid_ = newUuid();
};

// Moves, undos, redos, answers and the answer check at random, each
// autosaved: after every write, the file with its journal joined is the
// play's own file. The journal is what most writes write; the file is
// written whole again only when the journal has grown past its share, and
// then only after the journal.
TEST_F(PlayJournal, EveryAutosaveJoinedToItsFileIsThePlay) {
  openLongGame(12);
  const qsizetype firstFile = bytesOf(fileOf(uuid_)).size();
  ASSERT_GT(firstFile, kLongFileBytes);
  QRandomGenerator random(20261217);
  int journals = 0, wholeWrites = 0;
  QStringList written;  // the kinds of file each step wrote
  album_.setFileWriter([&written](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
    written.last() += QFileInfo(path).suffix() + " ";
    return writeStoredFile(path, content, stop);
  });
  for (int step = 1; step <= 80; ++step) {
    const int action = random.bounded(10);
    if (action < 4) {
      engine_.selectCell(random.bounded(81));
    } else if (action < 6) {
      engine_.undo();
    } else if (action < 8) {
      engine_.redo();
    } else if (action < 9) {
      const int cell = random.bounded(81);
      engine_.selectCell(cell);
      if (engine_.cell(cell)->given == 0) engine_.setUserAnswer(cell, engine_.cell(cell)->solution);
    } else {
      engine_.setCheckAnswer(!engine_.checkAnswer());
    }
    // A clock far enough on that an unchanged board is written too.
    const SavedGameRef play = snapshot(step * GameFiles::kClockOnlySeconds);
    const QByteArray fileBefore = bytesOf(fileOf(uuid_));
    written.append(QString());
    album_.putPlay(play);
    album_.waitForBackgroundWrites();
    const QByteArray atAStart = readAtAStart(uuid_);
    ASSERT_EQ(atAStart, expectedAs(play, atAStart)) << "after step " << step;
    const bool wroteWhole = bytesOf(fileOf(uuid_)) != fileBefore;
    wholeWrites += wroteWhole;
    journals += !wroteWhole;
    if (wroteWhole) {
      EXPECT_FALSE(QFileInfo::exists(journalOf(uuid_))) << "a whole write removes the journal";
      EXPECT_EQ(written.last(), "kvrplay kvrjson ") << "the journal goes first, before the long write";
      EXPECT_EQ(revisionOf(bytesOf(fileOf(uuid_))), revisionOf(fileBefore) + 1) << "each whole write raises it";
    }
  }
  EXPECT_GT(journals, 2 * wholeWrites) << "most writes are journals";
  EXPECT_GT(wholeWrites, 0) << "a journal past its share is joined into the file";
}

// The steps kept are the file's own entries, not as many as it holds: a
// play whose stacks are as long as the file's but hold another step writes
// that step.
TEST_F(PlayJournal, TheStepsKeptAreTheFilesOwnEntries) {
  std::vector<UndoEntryRef> undo, redo = {entry(70), entry(71)};
  for (int i = 0; i < 30; ++i) undo.push_back(entry(i));
  const SavedGameRef base = std::make_shared<const SavedGame>(SavedGameFields{
      .uuid = uuid_, .distance = 51, .puzzleBytes = squareBoard()->snapshotBytes(), .colorMap = {0, 1, 0, 1, 0, 1, 0, 1, 0},
      .undoStack = undo, .redoStack = redo});
  album_.putPlay(base);
  album_.waitForBackgroundWrites();
  const auto played = [&](std::vector<UndoEntryRef> playUndo, std::vector<UndoEntryRef> playRedo) {
    SavedGameFields fields = base->fields();
    fields.undoStack = std::move(playUndo);
    fields.redoStack = std::move(playRedo);
    return std::make_shared<const SavedGame>(std::move(fields));
  };
  std::vector<UndoEntryRef> otherLast = undo;
  otherLast.back() = entry(80);
  const SavedGameRef plays[] = {played(otherLast, redo), played(undo, {entry(72), redo[1]}), played(undo, {})};
  for (const SavedGameRef& play : plays) {
    album_.putPlay(play);
    album_.waitForBackgroundWrites();
    ASSERT_TRUE(QFileInfo::exists(journalOf(uuid_)));
    const QByteArray atAStart = readAtAStart(uuid_);
    EXPECT_EQ(atAStart, expectedAs(play, atAStart));
  }
}

// The save-back of a long game writes the journal first, then the whole
// file: a stop during the long write loses nothing, and once the file is
// written, the journal is gone.
TEST_F(PlayJournal, TheSaveBackWritesTheJournalFirstThenTheWholeFile) {
  openLongGame(12);
  engine_.selectCell(3);
  autosave(1);
  ASSERT_TRUE(QFileInfo::exists(journalOf(uuid_)));
  engine_.selectCell(4);
  const SavedGameRef left = snapshot(2);
  QStringList written;
  album_.setFileWriter([&written](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
    written << QFileInfo(path).suffix();
    return writeStoredFile(path, content, stop);
  });
  std::optional<GameFiles::Outcome> done;
  album_.saveBack(left, [&done](const GameFiles::Outcome& outcome) { done = outcome; });
  ASSERT_EVENTUALLY(done.has_value(), 10000);
  EXPECT_EQ(done->failure, std::nullopt);
  album_.waitForBackgroundWrites();
  EXPECT_EQ(written, QStringList({"kvrplay", "kvrjson"}));
  EXPECT_EQ(bytesOf(fileOf(uuid_)), expectedAs(left, bytesOf(fileOf(uuid_))));
  EXPECT_FALSE(QFileInfo::exists(journalOf(uuid_)));
}

// Where the journal cannot be written or would not serve, the play is
// written to the game file whole: a short game; a journal's name taken by a
// folder (a journal that cannot be written never keeps the play from the
// file); and a journal larger than its cap, though within a quarter of the
// file.
TEST_F(PlayJournal, APlayWhoseJournalCannotServeIsWrittenWhole) {
  const struct {
    const char* name;
    GameFiles::Limits limits;
    std::function<void(PlayJournal& test)> before;
    int moves;
  } cases[] = {
      {"a short game", {.journalFromBytes = 1024 * 1024, .maxJournalBytes = kMaxJournalBytes}, nullptr, 1},
      {"a folder where the journal goes",
       {.journalFromBytes = kLongFileBytes, .maxJournalBytes = kMaxJournalBytes},
       [](PlayJournal& test) { ASSERT_TRUE(QDir().mkpath(test.journalOf(test.uuid_))); },
       3},
      {"a journal past its cap, below a quarter of the file",
       {.journalFromBytes = kLongFileBytes, .maxJournalBytes = 4 * 1024},
       nullptr,
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    album_.setLimits(c.limits);
    openLongGame(40);
    ASSERT_GT(bytesOf(fileOf(uuid_)).size() / 4, 4 * 1024) << "the cap is below a quarter of the file";
    if (c.before) ASSERT_NO_FATAL_FAILURE(c.before(*this));
    for (int move = 1; move <= c.moves; ++move) {
      engine_.selectCell(move);
      const SavedGameRef play = autosave(move);
      const QByteArray file = bytesOf(fileOf(uuid_));
      EXPECT_EQ(file, expectedAs(play, file)) << "move " << move << ": the file holds it";
      EXPECT_FALSE(QFileInfo(journalOf(uuid_)).isFile());
    }
    QDir(journalOf(uuid_)).removeRecursively();
  }
}

// Deleting the game takes its journal with it.
TEST_F(PlayJournal, DeletingAGameRemovesItsJournal) {
  openLongGame(12);
  engine_.selectCell(3);
  autosave(1);
  ASSERT_TRUE(QFileInfo::exists(journalOf(uuid_)));
  std::optional<std::optional<QString>> deleted;
  album_.deleteGame(uuid_, [&deleted](const std::optional<QString>& failure) { deleted = failure; });
  ASSERT_EVENTUALLY(deleted.has_value(), 10000);
  EXPECT_EQ(*deleted, std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(journalOf(uuid_)));
  EXPECT_FALSE(QFileInfo::exists(fileOf(uuid_)));
}

struct StartCase {
  const char* name;
  // Done to the folder after the play's journal was written; returns the
  // play a start must show (the number of its undo steps).
  std::function<int(PlayJournal& test, const QString& journal, int played)> change;
  bool journalJoined;      // the file holds the play afterwards
  QStringList leftBeside;  // the journal's files left
};

// Changes the play in a journal (the text after its header line).
void changeJournalBody(const QString& journal, const std::function<void(QByteArray& body)>& change) {
  QFile file(journal);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray text = file.readAll();
  file.close();
  const qsizetype body = text.indexOf('\n') + 1;
  QByteArray play = text.mid(body);
  change(play);
  text = text.left(body) + play;
  ASSERT_EQ(writeStoredFile(journal, text), std::nullopt);
}

// A program stopped while a long game was played leaves its journal: the
// next start joins it into the file, which then holds every move, and
// removes it. A journal older than its file (a stop right after a whole
// write) is removed. Any other journal is never joined: the file stays as
// it was, byte for byte, the game is listed, the journal is kept aside and
// the player told.
TEST_F(PlayJournal, AStartJoinsTheJournalLeftIntoItsFileOrKeepsItAside) {
  const auto aside = [](const char* name, std::function<void(QByteArray&)> change) {
    return StartCase{name,
                     [change](PlayJournal&, const QString& journal, int) {
                       changeJournalBody(journal, change);
                       return 30;
                     },
                     false,
                     {".kvrplay.damaged"}};
  };
  const StartCase cases[] = {
      {"the journal as the stop left it", [](PlayJournal&, const QString&, int played) { return played; }, true, {}},
      {"a file written whole after the journal, which was not removed",
       [](PlayJournal& test, const QString& journal, int played) {
         const QByteArray kept = bytesOf(journal);
         test.album_.saveBack(test.snapshot(99));
         test.album_.waitForBackgroundWrites();
         EXPECT_EQ(writeStoredFile(journal, kept), std::nullopt);
         return played;
       },
       false,
       {}},
      // A won game's clock stands still: the file written whole holds the
      // very board and clock of the journal's play, and the journal left by
      // a stop just after the file's rename is still older than that file.
      {"the same board and clock written whole, the journal left by a stop after the rename",
       [](PlayJournal& test, const QString& journal, int played) {
         const QByteArray kept = bytesOf(journal);
         test.album_.saveBack(test.snapshot(3));
         test.album_.waitForBackgroundWrites();
         EXPECT_EQ(writeStoredFile(journal, kept), std::nullopt);
         return played;
       },
       false,
       {}},
      {"a journal that cannot be read",
       [](PlayJournal&, const QString& journal, int) {
         EXPECT_EQ(writeStoredFile(journal, "{\n{"), std::nullopt);
         return 30;
       },
       false,
       {".kvrplay.damaged"}},
      aside("one character of the play's uuid changed",
            [](QByteArray& play) { play[play.indexOf("\"uuid\":\"") + 8] = play[play.indexOf("\"uuid\":\"") + 8] == 'a' ? 'b' : 'a'; }),
      aside("one Base64 character of its puzzle bytes changed",
            [](QByteArray& play) { play[play.indexOf("\"puzzleBytes\":\"") + 20] = '!'; }),
      aside("bytes appended", [](QByteArray& play) { play.append("}{\"more\":1}"); }),
      aside("a clock that is the string \"0\"",
            [](QByteArray& play) {
              const qsizetype at = play.indexOf("\"elapsedSeconds\":") + 17;
              qsizetype end = at;
              while (end < play.size() && std::isdigit(static_cast<unsigned char>(play[end]))) ++end;
              play.replace(at, end - at, "\"0\"");
            }),
      {"the game file's stacks damaged",
       [](PlayJournal& test, const QString&, int) {
         QByteArray file = bytesOf(test.fileOf(test.uuid_));
         file.replace("\"undoStack\":[{", "\"undoStack\":[{\"x\":");
         EXPECT_EQ(writeStoredFile(test.fileOf(test.uuid_), file), std::nullopt);
         return -1;  // the file itself cannot be read any more
       },
       false,
       {".kvrplay.damaged"}},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    openLongGame(30);
    for (int move = 0; move < 3; ++move) {
      engine_.selectCell(move);
      autosave(move + 1);
    }
    ASSERT_TRUE(QFileInfo::exists(journalOf(uuid_)));
    const int shown = c.change(*this, journalOf(uuid_), 33);
    album_.waitForBackgroundWrites();
    const QByteArray expected = c.journalJoined ? readAtAStart(uuid_) : QByteArray();
    const QByteArray fileBefore = bytesOf(fileOf(uuid_));

    const Started started = start();
    if (shown >= 0) {
      ASSERT_EQ(started.games.size(), 1u) << "the game is listed";
      const SavedGameRef game = gameOnDisk(uuid_);
      ASSERT_TRUE(game);
      EXPECT_EQ(game->undoStack().size(), std::size_t(shown));
      EXPECT_TRUE(started.games[0]->history().file()) << "the album holds no history in memory";
    }
    if (c.journalJoined)
      EXPECT_EQ(bytesOf(fileOf(uuid_)), expected) << "the file holds the play";
    else
      EXPECT_EQ(bytesOf(fileOf(uuid_)), fileBefore) << "the file is left as it was";
    ASSERT_EQ(started.keptAside.size(), c.leftBeside.size()) << "the player is told of a journal kept aside";
    if (shown >= 0 && !c.leftBeside.isEmpty())
      EXPECT_EQ(started.keptAside[0], playerNameOf(*snapshot(0))) << "by the game's name";
    QStringList beside = QDir(games_.path()).entryList({uuid_ + ".kvrplay*"}, QDir::Files);
    beside.replaceInStrings(uuid_, "");
    EXPECT_EQ(beside, c.leftBeside);
    for (const QString& name : QDir(games_.path()).entryList({uuid_ + "*"}, QDir::Files))
      QFile::remove(games_.path() + "/" + name);
  }
}

// With no room for the joined file, a start shows the play all the same,
// held in memory, and opens it so, and leaves the journal for the next
// start.
TEST_F(PlayJournal, AStartThatCannotWriteTheJoinedFileHoldsThePlay) {
  openLongGame(12);
  engine_.selectCell(3);
  autosave(1);
  const QByteArray fileBefore = bytesOf(fileOf(uuid_));
  SavedGameStore started;
  {
    const FileSizeLimit full(rlim_t(fileBefore.size()));
    QFuture<void> loading = started.load();
    ASSERT_EVENTUALLY(loading.isFinished(), 20000);
  }
  ASSERT_EQ(started.games().size(), 1u);
  EXPECT_EQ(started.games()[0]->undoStack().size(), 13u);
  EXPECT_FALSE(started.games()[0]->history().file());
  EXPECT_EQ(bytesOf(fileOf(uuid_)), fileBefore);
  EXPECT_TRUE(QFileInfo::exists(journalOf(uuid_)));
  const SavedGameRef reopened = started.latestOf(started.games()[0]);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->undoStack().size(), 13u) << "opening it reads the play, not the older file";

  // The next whole write of the game puts the play in its file, and the
  // journal goes.
  started.saveBack(reopened);
  started.waitForBackgroundWrites();
  EXPECT_FALSE(QFileInfo::exists(journalOf(uuid_)));
  EXPECT_EQ(gameOnDisk(uuid_)->undoStack().size(), 13u);
}

}  // namespace
