#!/bin/sh
# The release check refuses what it is there to refuse: a program with an
# executable stack fails it, and it says so.
#   check-hardening-fails.sh UNHARDENED-PROGRAM CHECK-ARGUMENTS...
set -u
program=$1
shift
out=$("$(dirname "$0")/check-hardening.sh" "$program" "$@" 2>&1)
status=$?
if [ "$status" -eq 0 ] || ! printf '%s\n' "$out" | grep -q '^FAIL: GNU_STACK is .*E'; then
  printf '%s\n' "$out"
  echo "FAIL: the release check passed an executable stack, or did not say so (status $status)"
  exit 1
fi
echo "the release check: refuses an executable stack, and says so"
