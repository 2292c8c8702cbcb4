#!/bin/sh
# Runs a Windows program under its Wine launcher with its output going
# through a file, and shows that output. Wine's helper processes that a
# failure starts inherit the descriptors and would hold a pipe open, and so
# the test, for a minute after the program has ended.
#   run-through-file.sh [--status N --says TEXT] LAUNCHER PROGRAM [ARGUMENTS]
# With --status and --says, the program must end with that status and its
# output must hold that text; otherwise its own status is the result.
set -u
status_wanted=
text_wanted=
if [ "${1:-}" = --status ]; then
  status_wanted=$2
  text_wanted=$4
  shift 4
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" >"$out" 2>&1
status=$?
cat "$out"
[ -z "$status_wanted" ] && exit $status
[ "$status" -eq "$status_wanted" ] || { echo "FAIL: exit status $status, not $status_wanted"; exit 1; }
grep -qF "$text_wanted" "$out" || { echo "FAIL: the output does not say: $text_wanted"; exit 1; }
