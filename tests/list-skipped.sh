#!/bin/sh
# Lists the tests of the last ctest run in a build tree that skipped, one
# line each with the reason the test gave.
#   list-skipped.sh BUILD-DIR
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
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
rm -f "$log.skipped"
