#!/bin/sh
# Lists the tests of the last ctest run in a build tree that skipped, one
# line each with the reason the test gave; then those that passed with a
# part of their checks left out, each with the part and why.
#   list-skipped.sh BUILD-DIR
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name) }
  /^LEFT OUT: / { print "  " name ": " substr($0, 11) }
' "$log" | sort -u >"$log.left-out"
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); reason = "" }
  /: Skipped$/ { getline; reason = $0 }
  /^SKIPPED: / && reason == "" { reason = substr($0, 10) }
  /^Skip regular expression found in output/ {
    if (reason == "" || reason ~ /^\[/) reason = "(no reason given)"
    print "  " name ": " reason
  }
' "$log" | sort >"$log.skipped"
if [ -s "$log.skipped" ]; then
  echo "Skipped by design, each with its reason:"
  cat "$log.skipped"
fi
if [ -s "$log.left-out" ]; then
  echo "Passed, with a part of the checks left out by design:"
  cat "$log.left-out"
fi
rm -f "$log.skipped" "$log.left-out"
