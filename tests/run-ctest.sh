#!/bin/sh
# Runs ctest in a build tree with the given arguments, then lists the tests
# that skipped, one line each with the reason the test gave. ctest's own
# list of tests that did not run, which gives no reasons, is left out.
# The exit status is ctest's.
#   run-ctest.sh BUILD-DIR [CTEST ARGUMENTS]
set -u
dir=$1
shift
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT
{ ctest --test-dir "$dir" --no-tests=error --output-on-failure "$@"; echo $? >"$status_file"; } |
  awk '
    /^The following tests did not run:$/ { hiding = 1; next }
    hiding && /^[ \t]/ { next }
    { hiding = 0; print; fflush() }
  '
status=$(cat "$status_file")
"$(dirname "$0")/list-skipped.sh" "$dir"
exit "$status"
