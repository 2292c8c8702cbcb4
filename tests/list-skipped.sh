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
# A test program that CTest runs as one test (the unit tests) says of each of
# its tests that skipped "[  SKIPPED ] NAME": those are listed by their own
# names, where CTest did not take the whole program for skipped.
awk '
  function flush() {
    if (!whole) for (test in inside) print "  " name ": " test ": " inside[test]
    delete inside
    whole = 0
  }
  /^[0-9]+\/[0-9]+ Test: / {
    flush()
    name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); reason = ""
  }
  /: Skipped$/ { getline; reason = $0 }
  /^SKIPPED: / && reason == "" { reason = substr($0, 10) }
  /^\[  SKIPPED \] [^ ]+ \(/ {
    inside[$4] = (reason == "" || reason ~ /^\[/) ? "(no reason given)" : reason
    reason = ""
  }
  /^Skip regular expression found in output/ {
    whole = 1
    why = reason
    for (test in inside) why = inside[test]
    if (why == "" || why ~ /^\[/) why = "(no reason given)"
    print "  " name ": " why
  }
  END { flush() }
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
