#!/bin/sh
# The suite's last check: fails when a process started by one of its tests
# (the program tests' Kivara and Xvfb, any child of theirs) is still running
# after every test has ended, and ends it, so no run leaves servers behind.
# The tests mark the environment of what they start with
# KIVARA_TEST_SUITE=<this build's bin folder>, given here as $1.
mark="KIVARA_TEST_SUITE=$1"
left=""
for environ in /proc/[0-9]*/environ; do
  pid=${environ#/proc/}
  pid=${pid%/environ}
  [ "$pid" = "$$" ] && continue
  if grep -qzxF "$mark" "$environ" 2>/dev/null; then
    left="$left $pid ($(cat "/proc/$pid/comm" 2>/dev/null))"
    kill "$pid" 2>/dev/null
  fi
done
if [ -n "$left" ]; then
  echo "still running after the tests ended:$left" >&2
  exit 1
fi
echo "no process of the suite is left"
