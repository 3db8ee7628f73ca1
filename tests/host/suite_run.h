// Which run of the suite a test belongs to, so that the suite's last check
// (tests/leftover_processes.sh) finds what this run's tests left running and
// nothing of another run's. A run is one ctest process, and every test, even
// under ctest -j, is a process of its own started by it: the run's token is
// that process's id and start time, "<pid>.<clock ticks since boot>", which
// no other process on the machine has while the run lasts (an id is reused
// only after its process has ended, and then with a later start time).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

namespace kivara::test {

// The token of the run whose runner is process `pid`: its id and start time
// (field 22 of /proc/<pid>/stat); empty when there is no such process.
inline QString suiteRunToken(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return {};
  const QByteArray line = stat.readAll();
  // The command name (field 2, in parentheses) may hold spaces; every field
  // after it is one word. Field 3 is the first after it, so 22 is the 20th.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
  if (fields.size() < 20) return {};
  return QStringLiteral("%1.%2").arg(pid).arg(QString::fromLatin1(fields[19]));
}

// The token of the run this test process belongs to: its parent's, which is
// ctest in a run of the suite.
inline QString thisSuiteRun() { return suiteRunToken(getppid()); }

inline const char* const kSuiteRunVariable = "KIVARA_TEST_SUITE";

}  // namespace kivara::test
