#!/bin/sh
# The comparison of dialogues (differential.py) finds what it is there to
# find: against the program itself, no difference; against the program with
# its exit code, its output or its report changed, each one.
#   check-differential.sh PYTHON PROGRAM
set -u
python=$1 program=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Launchers that run the program and change one thing of what it gives.
launcher() { # NAME CHANGE
  printf '#!/bin/sh\n"$@"\nstatus=$?\n%s\n' "$2" >"$scratch/$1"
  chmod +x "$scratch/$1"
}
launcher same 'exit $status'
launcher code 'exit $((status + 1))'
launcher output 'printf x; exit $status'
launcher report 'printf "x\r\n" >&2; exit $status'
"$python" "$(dirname "$0")/differential.py" --reference="$program" --count=12 --jobs=4 \
  same="$scratch/same,$program" code="$scratch/code,$program" \
  output="$scratch/output,$program" report="$scratch/report,$program" >"$scratch/log" 2>&1
status=$?
cat "$scratch/log"
failures=0
grep -q '^same: 12 dialogues, the same' "$scratch/log" || { echo "FAIL: the program differed from itself"; failures=1; }
for change in code output report; do
  grep -q "^$change: FAILED: 12 of 12 dialogues differ" "$scratch/log" ||
    { echo "FAIL: a changed $change went unseen"; failures=1; }
done
[ "$status" -eq 1 ] || { echo "FAIL: differential.py ended with $status, not 1"; failures=1; }
[ "$failures" -eq 0 ] && echo "the comparison of dialogues: finds each difference"
exit $failures
