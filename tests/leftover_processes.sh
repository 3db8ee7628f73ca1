#!/bin/sh
# The suite's last check: fails when a process started by one of this run's
# tests (the program tests' Kivara and Xvfb, any child of theirs) is still
# running after every test has ended, and ends it, so no run leaves servers
# behind. A run is one ctest process, which starts every test, this check
# among them, as a child process of its own: the tests mark the environment
# of what they start with KIVARA_TEST_SUITE=<the run's token>, the ctest
# process's id and start time (see tests/host/suite_run.h), which no other
# process shares while the run lasts. So the processes of another run, of
# this build or another, are left alone.

# "<pid>.<start time>" of a process, the start time in clock ticks since boot
# (field 22 of its stat line); nothing when it has gone.
run_token() {
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  of=$1
  # The command name (field 2, in parentheses) may hold spaces; every field
  # after it is one word.
  set -- ${stat##*") "}
  [ $# -ge 20 ] || return 1
  shift 19
  echo "$of.$1"
}

pid_of_run=$PPID
token=$(run_token "$pid_of_run") || {
  echo "cannot tell this run: no process $pid_of_run" >&2
  exit 2
}
mark="KIVARA_TEST_SUITE=$token"
left=""
# One grep reads every environment; a process that ends meanwhile is skipped.
for environ in $(grep -lszxF -- "$mark" /proc/[0-9]*/environ); do
  pid=${environ#/proc/}
  pid=${pid%/environ}
  [ "$pid" = "$$" ] && continue
  left="$left $pid ($(cat "/proc/$pid/comm" 2>/dev/null))"
  kill "$pid" 2>/dev/null
done
if [ -n "$left" ]; then
  echo "still running after the tests ended:$left" >&2
  exit 1
fi
echo "no process of the suite is left"
