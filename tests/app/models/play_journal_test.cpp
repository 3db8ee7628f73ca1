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

#include <gtest/gtest.h>

#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/support/temporary_games_folder.h"
#include "tests/app/support/wait_for.h"

using namespace kivara::test;

namespace {

std::string_view viewOf(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

// A game file's text and the digest that names it.
struct FileText {
  QByteArray text;
  std::string digest;
};
FileText fileText(const QByteArray& text) {
  const std::optional<StackSpans> spans = findCheckedStacks(viewOf(text));
  EXPECT_TRUE(spans.has_value());
  return {text, spans ? digestOutsideStacks(viewOf(text), *spans) : std::string()};
}

// `game` with the stacks `undo` and `redo` in place of its own.
QByteArray withStacks(const SavedGameRef& game, std::vector<UndoEntryRef> undo, std::vector<UndoEntryRef> redo) {
  return game->withHistory(std::make_shared<const GameHistory>(GameHistory::Stacks{std::move(undo), std::move(redo)}))
      .toFileText();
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
    const QByteArray journal =
        playJournalText(file.text.size(), file.digest, c.kept, withStacks(game, addedUndo, addedRedo));

    const JoinedPlay joined = joinPlayJournal(viewOf(file.text), viewOf(journal));
    ASSERT_EQ(joined.outcome, c.outcome) << joined.why.toStdString();
    if (c.outcome != JoinedPlay::Outcome::joined) continue;
    const auto keep = [](const std::vector<UndoEntryRef>& stack, std::optional<std::size_t> kept) {
      return std::vector<UndoEntryRef>(stack.begin(), stack.begin() + std::ptrdiff_t(kept.value_or(stack.size())));
    };
    std::vector<UndoEntryRef> undo = keep(fileUndo, c.kept.undo), redo = keep(fileRedo, c.kept.redo);
    undo.insert(undo.end(), addedUndo.begin(), addedUndo.end());
    redo.insert(redo.end(), addedRedo.begin(), addedRedo.end());
    EXPECT_EQ(joined.text, withStacks(game, undo, redo));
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
    const QByteArray journal = playJournalText(file.text.size(), file.digest, kept, withStacks(goldenGame(), {entry(3)}, {}));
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

const RefusedJournalCase kRefused[] = {
    {"the file grew by a byte", [](QByteArray& file, QByteArray&) { file.append(' '); }, JoinedPlay::Outcome::stale},
    {"the file holds another play of the same size",
     [](QByteArray& file, QByteArray&) { file.replace("\"elapsedSeconds\":754", "\"elapsedSeconds\":755"); },
     JoinedPlay::Outcome::stale},
    {"the file is no game file", [](QByteArray& file, QByteArray&) { file = "not a game"; }, JoinedPlay::Outcome::stale},
    {"no header line", [](QByteArray&, QByteArray& journal) { journal.replace('\n', ' '); }, JoinedPlay::Outcome::damaged},
    {"a header of another version",
     [](QByteArray&, QByteArray& journal) { journal.replace("\"version\":1", "\"version\":2"); },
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
    FileText file = fileText(goldenGameFile());
    QByteArray journal = playJournalText(file.text.size(), file.digest, {}, withStacks(goldenGame(), {entry(5)}, {}));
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
  PlayJournal() { album_.setPlayJournalBytes(kLongFileBytes, kMaxJournalBytes); }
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
    album_.saveInBackground(play);
    album_.waitForBackgroundWrites();
    return play;
  }
  // Opens a game of `steps` selections, its file written by the writer.
  void openLongGame(int steps) {
    engine_.loadFromFFI(squareBoard(), {0, 1, 0, 1, 0, 1, 0, 1, 0});
    for (int i = 0; i < steps; ++i) engine_.selectCell((i * 7) % 81);
    autosave(0);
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
  album_.setFileWriter([&written](const QString& path, const QByteArray& content) {
    written.last() += QFileInfo(path).suffix() + " ";
    return writeStoredFile(path, content);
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
    const SavedGameRef play = snapshot(step);
    const QByteArray expected = play->toFileText();
    const QByteArray fileBefore = bytesOf(fileOf(uuid_));
    written.append(QString());
    album_.saveInBackground(play);
    album_.waitForBackgroundWrites();
    ASSERT_EQ(readAtAStart(uuid_), expected) << "after step " << step;
    const bool wroteWhole = bytesOf(fileOf(uuid_)) != fileBefore;
    wholeWrites += wroteWhole;
    journals += !wroteWhole;
    if (wroteWhole) {
      EXPECT_FALSE(QFileInfo::exists(journalOf(uuid_))) << "a whole write removes the journal";
      EXPECT_EQ(written.last(), "kvrplay kvrjson ") << "the journal goes first, before the long write";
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
  album_.saveInBackground(base);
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
    const QByteArray expected = play->toFileText();
    album_.saveInBackground(play);
    album_.waitForBackgroundWrites();
    ASSERT_TRUE(QFileInfo::exists(journalOf(uuid_)));
    EXPECT_EQ(readAtAStart(uuid_), expected);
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
  album_.setFileWriter([&written](const QString& path, const QByteArray& content) {
    written << QFileInfo(path).suffix();
    return writeStoredFile(path, content);
  });
  bool done = false;
  album_.saveBack(left, [&done](const std::optional<QString>& failure) { done = !failure; });
  ASSERT_EVENTUALLY(done, 10000);
  EXPECT_EQ(written, QStringList({"kvrplay", "kvrjson"}));
  EXPECT_EQ(bytesOf(fileOf(uuid_)), left->toFileText());
  EXPECT_FALSE(QFileInfo::exists(journalOf(uuid_)));
}

// A play that does not stand on a long file as this run knows it is written
// whole, as every game was: a game whose file is short, and one whose file
// another program changed meanwhile (the play is written over it, as a
// reopened game's would be).
TEST_F(PlayJournal, APlayOnNoLongFileKnownIsWrittenWhole) {
  const struct {
    const char* name;
    std::function<void(PlayJournal& test)> before;
  } cases[] = {
      {"a short game", [](PlayJournal& test) { test.album_.setPlayJournalBytes(1024 * 1024, kMaxJournalBytes); }},
      {"a file changed meanwhile",
       [](PlayJournal& test) {
         QFile file(test.fileOf(test.uuid_));
         ASSERT_TRUE(file.open(QIODevice::Append));
         file.write(" ");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    album_.setPlayJournalBytes(kLongFileBytes, kMaxJournalBytes);
    openLongGame(12);
    ASSERT_NO_FATAL_FAILURE(c.before(*this));
    engine_.selectCell(3);
    const SavedGameRef play = autosave(1);
    EXPECT_FALSE(QFileInfo::exists(journalOf(uuid_)));
    EXPECT_EQ(bytesOf(fileOf(uuid_)), play->toFileText());
  }
}

// Deleting the game takes its journal with it.
TEST_F(PlayJournal, DeletingAGameRemovesItsJournal) {
  openLongGame(12);
  engine_.selectCell(3);
  autosave(1);
  ASSERT_TRUE(QFileInfo::exists(journalOf(uuid_)));
  EXPECT_EQ(album_.deleteGame(uuid_), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(journalOf(uuid_)));
  EXPECT_FALSE(QFileInfo::exists(fileOf(uuid_)));
}

struct StartCase {
  const char* name;
  // Done to the folder after the play's journal was written; returns the
  // play a start must show (the number of its undo steps).
  std::function<int(PlayJournal& test, const QString& journal, int played)> change;
  bool journalJoined;   // the file holds the play afterwards
  QStringList leftBeside;  // the journal's files left
};

// A program stopped while a long game was played leaves its journal: the
// next start joins it into the file, which then holds every move, and
// removes it. A journal for another state of the file (one replaced since)
// is removed unjoined; one that cannot be read is kept aside.
TEST_F(PlayJournal, AStartJoinsTheJournalLeftIntoItsFile) {
  const StartCase cases[] = {
      {"the journal as the stop left it", [](PlayJournal&, const QString&, int played) { return played; }, true, {}},
      {"a file written whole after the journal, which was not removed",
       [](PlayJournal& test, const QString& journal, int played) {
         const QByteArray kept = bytesOf(journal);
         EXPECT_EQ(test.album_.save(test.snapshot(99)), std::nullopt);
         QFile put(journal);
         EXPECT_TRUE(put.open(QIODevice::WriteOnly) && put.write(kept) == kept.size());
         return played;
       },
       false,
       {}},
      {"a journal that cannot be read",
       [](PlayJournal&, const QString& journal, int) {
         QFile put(journal);
         EXPECT_TRUE(put.open(QIODevice::WriteOnly | QIODevice::Truncate) && put.write("{\n{") == 3);
         return 30;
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
    const QByteArray expected = c.journalJoined ? readAtAStart(uuid_) : QByteArray();

    SavedGameStore started;
    QFuture<void> loading = started.load();
    ASSERT_EVENTUALLY(loading.isFinished(), 20000);
    ASSERT_EQ(started.games().size(), 1u);
    EXPECT_EQ(started.games()[0]->undoStack().size(), std::size_t(shown));
    EXPECT_TRUE(started.games()[0]->history().inFile()) << "the album holds no history in memory";
    if (c.journalJoined) EXPECT_EQ(bytesOf(fileOf(uuid_)), expected) << "the file holds the play";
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
  EXPECT_FALSE(started.games()[0]->history().inFile());
  EXPECT_EQ(bytesOf(fileOf(uuid_)), fileBefore);
  EXPECT_TRUE(QFileInfo::exists(journalOf(uuid_)));
  const SavedGameRef reopened = started.latestOf(started.games()[0]);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->undoStack().size(), 13u) << "opening it reads the play, not the older file";
}

}  // namespace
