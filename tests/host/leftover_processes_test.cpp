// The suite's last check (tests/leftover_processes.sh), run here as a child
// of this test, so that this test process stands for a run of the suite: it
// ends and reports the processes marked with this run's token, and leaves
// alone those of other runs (another ctest of this build at the same time,
// an older build's mark, a token this one's begins with, the same process
// id with another start time), so two runs never end each other's programs.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/host/suite_run.h"

namespace {

using namespace kivara::test;

const QString kLeftoverCheck = QStringLiteral(KIVARA_SOURCE_DIR "/tests/leftover_processes.sh");

// A process that only waits, with the environment of one started by the run
// with `token`; it is ended with the object, if the check did not end it.
class MarkedSleeper {
 public:
  explicit MarkedSleeper(const QString& token) : token_(token) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSuiteRunVariable, token);
    process_.setProcessEnvironment(env);
    process_.start("sleep", {"600"});
    EXPECT_TRUE(process_.waitForStarted(20000)) << "sleep did not start";
  }
  ~MarkedSleeper() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
  }
  QProcess& process() { return process_; }
  const QString& token() const { return token_; }
  // How the check's report names the process.
  QString reported() const { return QStringLiteral(" %1 (sleep)").arg(process_.processId()); }

 private:
  QString token_;
  QProcess process_;
};

// Tokens of other runs, built from this run's.
std::vector<QString> otherRunsTokens(const QString& own) {
  const qsizetype dot = own.indexOf('.');
  return {
      // The run this test belongs to: ctest's, or the shell's when run alone.
      thisSuiteRun(),
      // The mark of an older build of the suite: its bin folder.
      QStringLiteral(KIVARA_BIN_DIR),
      // One that begins with this run's token.
      own + "0",
      // The same process id, started at another time.
      own.left(dot) + "." + QString::number(own.mid(dot + 1).toLongLong() + 1),
  };
}

struct LeftoverCase {
  const char* what;
  bool thisRunLeftOne;
};

const LeftoverCase kLeftoverCases[] = {
    {"only other runs' processes are running", false},
    {"this run left one beside other runs' processes", true},
};

TEST(LeftoverProcesses, TheCheckEndsAndReportsThisRunsProcessesAndLeavesOtherRunsAlone) {
  const QString own = suiteRunToken(getpid());
  ASSERT_FALSE(own.isEmpty());
  ASSERT_NE(own, thisSuiteRun());
  for (const LeftoverCase& c : kLeftoverCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<MarkedSleeper>> others;
    for (const QString& token : otherRunsTokens(own)) others.push_back(std::make_unique<MarkedSleeper>(token));
    std::unique_ptr<MarkedSleeper> left;
    if (c.thisRunLeftOne) left = std::make_unique<MarkedSleeper>(own);

    QProcess check;
    check.start("sh", {kLeftoverCheck});
    ASSERT_TRUE(check.waitForFinished(60000)) << "the check did not end";
    const QString out = QString::fromUtf8(check.readAllStandardOutput());
    const QString err = QString::fromUtf8(check.readAllStandardError());

    if (c.thisRunLeftOne) {
      EXPECT_EQ(check.exitCode(), 1) << err.toStdString();
      EXPECT_TRUE(err.contains(left->reported())) << err.toStdString();
      EXPECT_TRUE(left->process().waitForFinished(10000)) << "the check did not end this run's process";
    } else {
      EXPECT_EQ(check.exitCode(), 0) << err.toStdString();
      EXPECT_EQ(out, "no process of the suite is left\n");
    }
    for (const auto& other : others) {
      EXPECT_FALSE(err.contains(other->reported())) << other->token().toStdString() << ": " << err.toStdString();
      EXPECT_EQ(other->process().state(), QProcess::Running) << "the check ended the process of run "
                                                             << other->token().toStdString();
    }
  }
}

}  // namespace
