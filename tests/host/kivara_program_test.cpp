// The real Kivara program: what it exports, that it loads the application
// library and shows its 560 x 800 window with every engine function the
// bridge binds resolving, that its home screen comes up and the start-up
// seeds the empty album (two games of each of the 40 combinations), that a
// second start hands its link over and ends, that one album never has two
// programs (a start that cannot reach the running one says so in a window),
// that nothing left at the lock path stops a start, that the start removes
// what writes cut short left in the games folder, and that a missing library
// is a clear failure.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/puzzle/engine_binding.h"
#include "tests/host/suite_run.h"

namespace {

const QString kBinDir = KIVARA_BIN_DIR;

QStringList definedDynamicSymbols(const QString& binary) {
  QProcess nm;
  nm.start("nm", {"-D", "--defined-only", binary});
  EXPECT_TRUE(nm.waitForFinished(30000));
  QStringList names;
  for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
    if (parts.size() == 3 && parts[1] == "T") names.append(parts[2]);
  }
  return names;
}

TEST(KivaraProgram, ExportsExactlyTheEngineBoundary) {
  const QStringList symbols = definedDynamicSymbols(kBinDir + "/Kivara");
  QStringList engineNames;
  for (const QString& s : symbols)
    if (s.startsWith("sudoku_")) engineNames.append(s);
  EXPECT_EQ(engineNames.size(), 39) << engineNames.join(' ').toStdString();
  int count = 0;
  const char* const* bound = engine::boundFunctionNames(&count);
  for (int i = 0; i < count; ++i) EXPECT_TRUE(engineNames.contains(bound[i])) << bound[i];
  EXPECT_TRUE(engineNames.contains("sudoku_candidate_state_handle"));
  EXPECT_FALSE(engineNames.contains("sudoku_generate_solution"));
  EXPECT_FALSE(engineNames.contains("sudoku_set_deadline_ms"));

  const QStringList appSymbols = definedDynamicSymbols(kBinDir + "/libApp.so");
  EXPECT_EQ(appSymbols, QStringList{"kivara_app_main"});
}

// The environment of every program a test starts: the test's own, marked
// with this run's token, so that the suite's last check finds any of them
// still running (KIVARA_TEST_SUITE, see tests/leftover_processes.sh).
QProcessEnvironment programEnvironment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString run = kivara::test::thisSuiteRun();
  EXPECT_FALSE(run.isEmpty()) << "no token for this run";
  env.insert(kivara::test::kSuiteRunVariable, run);
  env.insert("HOME", home);
  env.insert("XDG_RUNTIME_DIR", home);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// Ends a process the test started: asked first, then killed.
void end(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(5000)) process.kill();
  process.waitForFinished(5000);
}

// Kivara started with its own home folder, on a virtual X display of its own
// when Xvfb is installed, else on the offscreen platform. The test starts
// the display server itself (not through xvfb-run, whose server outlives a
// terminated xvfb-run), so that both end with the test.
class RunningKivara {
 public:
  RunningKivara(const QString& home, const QStringList& arguments, const QString& program = kBinDir + "/Kivara") {
    QProcessEnvironment env = programEnvironment(home);
    env.insert("KIVARA_SELF_CHECK", "1");
    if (const QString display = _startDisplay(env); !display.isEmpty()) {
      env.remove("QT_QPA_PLATFORM");
      env.insert("DISPLAY", display);
    }
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(program, arguments);
  }
  ~RunningKivara() {
    end(process_);
    end(display_);
  }
  // Waits until standard error holds `line`.
  bool waitForLine(const QString& line, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      if (errors_.contains(line)) return true;
      if (process_.state() == QProcess::NotRunning) break;
      process_.waitForReadyRead(100);
      errors_ += QString::fromUtf8(process_.readAllStandardError());
    }
    errors_ += QString::fromUtf8(process_.readAllStandardError());
    return errors_.contains(line);
  }
  QProcess& process() { return process_; }
  const QString& errors() const { return errors_; }

 private:
  // Starts Xvfb on the first free display, which it writes to its standard
  // output; returns the display's name, or nothing without a server.
  QString _startDisplay(const QProcessEnvironment& env) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) return {};
    display_.setProcessEnvironment(env);
    display_.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    QByteArray number;
    while (!number.contains('\n') && display_.waitForReadyRead(20000)) number += display_.readAllStandardOutput();
    EXPECT_TRUE(number.contains('\n')) << "Xvfb gave no display: " << display_.readAllStandardError().toStdString();
    return number.contains('\n') ? ":" + QString::fromLatin1(number.trimmed()) : QString();
  }

  QProcess display_;
  QProcess process_;
  QString errors_;
};

TEST(KivaraProgram, StartsShowsItsWindowAndTakesLinksFromLaterStarts) {
  QTemporaryDir home;
  RunningKivara first(home.path(), {"kivara://import?m=0&a=0&c=1"});
  ASSERT_TRUE(first.waitForLine("self-check: engine functions bound 38, missing []")) << first.errors().toStdString();
  EXPECT_TRUE(first.waitForLine("self-check: launch link kivara://import?m=0&a=0&c=1"));
  ASSERT_TRUE(first.waitForLine("self-check: window 560x800")) << first.errors().toStdString();
  // No count shows before the start-up knows it: the seeding will change it.
  EXPECT_TRUE(first.waitForLine("self-check: home rows [Square: ] [Square X: ] [Irregular: ] [Irregular X: ]"))
      << first.errors().toStdString();
  EXPECT_TRUE(first.waitForLine("self-check: start-up done, home rows [Square: 20 games] [Square X: 20 games] "
                                "[Irregular: 20 games] [Irregular X: 20 games]"))
      << first.errors().toStdString();
  EXPECT_EQ(QDir(home.path() + "/Documents/KivaraGames").entryList({"*.kvrjson"}, QDir::Files).size(), 80);

  // A second start with the same home hands its link over and ends at once.
  QProcess second;
  second.setProcessEnvironment(programEnvironment(home.path()));
  second.start(kBinDir + "/Kivara", {"kivara://import?m=1&a=1&c=2"});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(first.waitForLine("self-check: link kivara://import?m=1&a=1&c=2")) << first.errors().toStdString();
  // Every connection was made: a refused one (the album lock's refresh once)
  // leaves a piece of the program that never runs.
  EXPECT_FALSE(first.errors().contains("qt.core.qobject.connect")) << first.errors().toStdString();
}

// A later start on the same album, with another USER and TMPDIR.
QProcess* startAgain(const QString& home, const QString& runtime, const QString& temporary, const QString& link) {
  auto* process = new QProcess();
  QProcessEnvironment env = programEnvironment(home);
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("TMPDIR", temporary);
  env.insert("USER", "someone-else");
  env.insert("KIVARA_SELF_CHECK", "1");
  process->setProcessEnvironment(env);
  process->start(kBinDir + "/Kivara", {link});
  return process;
}

// Reads the process's standard error until it holds `line` or the process
// ends; what it read.
QString errorsUntil(QProcess& process, const QString& line, int ms = 20000) {
  QString errors;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms && !errors.contains(line) && process.state() != QProcess::NotRunning) {
    process.waitForReadyRead(100);
    errors += QString::fromUtf8(process.readAllStandardError());
  }
  return errors + QString::fromUtf8(process.readAllStandardError());
}

TEST(KivaraProgram, OneAlbumHasOneProgramWhateverTheUserAndTemporaryFolder) {
  QTemporaryDir home, otherTemporary, otherRuntime;
  RunningKivara first(home.path(), {});
  ASSERT_TRUE(first.waitForLine("self-check: window 560x800")) << first.errors().toStdString();
  EXPECT_TRUE(QFile::exists(home.path() + "/Documents/KivaraGames/.kivara.lock"));

  // The socket is found from the album: the link is handed over.
  std::unique_ptr<QProcess> second(startAgain(home.path(), home.path(), otherTemporary.path(), "kivara://import?c=3"));
  ASSERT_TRUE(second->waitForFinished(20000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(first.waitForLine("self-check: link kivara://import?c=3")) << first.errors().toStdString();

  // No socket to be reached, but the album's lock is held: the start says
  // why, in a window too (a start from a link has no terminal), and ends
  // when the window is closed.
  std::unique_ptr<QProcess> third(startAgain(home.path(), otherRuntime.path(), otherTemporary.path(), "kivara://x"));
  const QString errors = errorsUntil(*third, "self-check: refusal window: ");
  EXPECT_TRUE(errors.contains("is open in another Kivara")) << errors.toStdString();
  EXPECT_TRUE(errors.contains(QRegularExpression("self-check: refusal window: Kivara is already open on this album "
                                                 "\\(process \\d+ on [^)]+\\) and did not answer\\.")))
      << errors.toStdString();
  EXPECT_EQ(third->state(), QProcess::Running) << "the window waits for the player";
  third->terminate();
  EXPECT_TRUE(third->waitForFinished(5000));
  EXPECT_EQ(first.process().state(), QProcess::Running);
}

struct LeftLock {
  const char* what;
  // Makes the state at the lock path; `outside` is a folder outside the album.
  std::function<bool(const QString& lockPath, const QString& outside)> make;
};

// What a crash, a power cut or a stray program can leave at the album's
// lock path: the program starts all the same, and what lies outside the
// games folder stays as it was.
TEST(KivaraProgram, StartsWhateverIsLeftAtTheLockPath) {
  const LeftLock states[] = {
      {"an empty file", [](const QString& lock, const QString&) { return QFile(lock).open(QIODevice::WriteOnly); }},
      {"a FIFO", [](const QString& lock, const QString&) { return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0; }},
      {"a link to a file outside",
       [](const QString& lock, const QString& outside) {
         QFile file(outside + "/own.txt");
         return file.open(QIODevice::WriteOnly) && file.write("own") == 3 && QFile::link(outside + "/own.txt", lock);
       }},
  };
  for (const LeftLock& state : states) {
    SCOPED_TRACE(state.what);
    QTemporaryDir home, outside;
    const QString games = home.path() + "/Documents/KivaraGames";
    ASSERT_TRUE(QDir().mkpath(games));
    ASSERT_TRUE(state.make(games + "/.kivara.lock", outside.path()));
    RunningKivara kivara(home.path(), {});
    EXPECT_TRUE(kivara.waitForLine("self-check: window 560x800")) << kivara.errors().toStdString();
    QFile own(outside.path() + "/own.txt");
    if (own.exists()) {
      ASSERT_TRUE(own.open(QIODevice::ReadOnly));
      EXPECT_EQ(own.readAll(), "own");
    }
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              own.exists() ? 1 : 0);
  }
}

// Writes cut short in an earlier run (a kill halfway through a long game's
// write) leave their temporary files in the games folder and its queues'
// folder: the start removes those, and only those, of the program's own
// writes there.
TEST(KivaraProgram, TheStartRemovesTheTemporaryFilesOfWritesCutShort) {
  QTemporaryDir home, outside;
  const QString games = home.path() + "/Documents/KivaraGames";
  const QString uuid = "3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b";
  const QStringList leftovers = {"." + uuid + ".kvrjson.k3v9q2xw1ab.tmp", "." + uuid + ".kvrjson.damaged.1a.tmp",
                                 "." + uuid + ".8031214.png.zz.tmp", ".settings.json.q.tmp",
                                 ".exemplars.json.1x2y.tmp", "queues/.queue_0_0_0.json.k3v9.tmp"};
  const QStringList lookAlikes = {uuid + ".kvrjson.k3v9.tmp", ".notes.txt.k3v9.tmp",
                                  "queues/." + uuid + ".kvrjson.k3v9.tmp"};
  const QString link = "." + uuid + ".kvrjson.l1.tmp", folder = "." + uuid + ".kvrjson.d1.tmp";
  const auto plant = [](const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("half a write") == 12;
  };
  for (const QString& name : leftovers + lookAlikes) ASSERT_TRUE(plant(games + "/" + name)) << name.toStdString();
  ASSERT_TRUE(plant(outside.path() + "/own.txt"));
  ASSERT_TRUE(QFile::link(outside.path() + "/own.txt", games + "/" + link));
  ASSERT_TRUE(plant(games + "/" + folder + "/inside"));

  RunningKivara kivara(home.path(), {});
  ASSERT_TRUE(kivara.waitForLine("self-check: leftover temporary files removed 6")) << kivara.errors().toStdString();
  for (const QString& name : leftovers) EXPECT_FALSE(QFileInfo::exists(games + "/" + name)) << name.toStdString();
  for (const QString& name : lookAlikes) EXPECT_TRUE(QFileInfo::exists(games + "/" + name)) << name.toStdString();
  EXPECT_TRUE(QFileInfo(games + "/" + link).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(games + "/" + folder + "/inside"));
  QFile own(outside.path() + "/own.txt");
  ASSERT_TRUE(own.open(QIODevice::ReadOnly));
  EXPECT_EQ(own.readAll(), "half a write");
}

TEST(KivaraProgram, MissingApplicationLibraryIsAClearFailure) {
  QTemporaryDir alone;
  const QString copy = alone.filePath("Kivara");
  ASSERT_TRUE(QFile::copy(kBinDir + "/Kivara", copy));
  QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
  QProcess process;
  process.setProcessEnvironment(programEnvironment(alone.path()));
  process.start(copy, {});
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitCode(), 1);
  const QString errors = QString::fromUtf8(process.readAllStandardError());
  EXPECT_TRUE(errors.contains("Kivara: cannot load the application library")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("libApp.so"));
}

}  // namespace
