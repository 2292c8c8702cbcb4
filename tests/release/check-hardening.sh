#!/bin/sh
# Checks, with the ELF tools, that the Linux program is built hardened:
# position-independent with immediate binding, full RELRO, a stack that is
# not executable, the stack guard read by the program's own functions that
# hold arrays, control-flow protection at every entry that can be reached
# indirectly, and the compile flags behind them.
#   check-hardening.sh PROGRAM COMPILE_COMMANDS.JSON
set -eu
program=$1
commands=$2
status=0
fail() { echo "FAIL: $*"; status=1; }
pass() { echo "ok: $*"; }

readelf -hW "$program" | grep -q 'Type:[[:space:]]*DYN' && pass "type DYN" || fail "not a DYN (position-independent) file"
dynamic=$(readelf -dW "$program")
echo "$dynamic" | grep 'FLAGS_1' | grep -q 'PIE' && pass "FLAGS_1 PIE" || fail "no PIE in FLAGS_1"
echo "$dynamic" | grep 'FLAGS_1' | grep -q 'NOW' && pass "FLAGS_1 NOW" || fail "no NOW in FLAGS_1"
echo "$dynamic" | grep -E '\(FLAGS\)' | grep -q 'BIND_NOW' && pass "BIND_NOW" || fail "no BIND_NOW"
segments=$(readelf -lW "$program")
echo "$segments" | grep -q 'GNU_RELRO' && pass "GNU_RELRO segment" || fail "no GNU_RELRO segment"
stack=$(echo "$segments" | awk '$1 == "GNU_STACK" { print $(NF - 1) }')
case $stack in
  *E*|"") fail "GNU_STACK is '$stack'" ;;
  *) pass "GNU_STACK $stack, not executable" ;;
esac

# The program's own functions: capitalised names, the platform layer, main
# and the allocation functions; the C and C++ libraries' are lower case.
disassembly=$(objdump -d --no-show-raw-insn -C "$program")
own='^[0-9a-f]+ <(main|platform::[A-Z(]|[A-Z][A-Za-z]*\(|\(anonymous namespace\)::[A-Z]|operator (new|delete))'
report=$(echo "$disassembly" | awk -v own="$own" '
  /^[0-9a-f]+ </ { name = $0; sub(/^[0-9a-f]+ </, "", name); sub(/>:$/, "", name)
                   mine = ($0 ~ own); first = ""; next }
  mine && first == "" && /\t/ { split($0, f, "\t"); first = f[2]; print "FIRST\t" name "\t" first }
  mine && /%fs:0x28/ { print "GUARD\t" name }')
# Entries that other code can reach through a pointer: every global one.
for name in $(nm -C --defined-only "$program" | awk '$2 == "T" { $1 = ""; $2 = ""; print substr($0, 3) }' |
              grep -E '^(main|operator (new|delete))' | tr ' ' '#'); do
  name=$(echo "$name" | tr '#' ' ')
  first=$(echo "$report" | awk -F'\t' -v n="$name" '$1 == "FIRST" && $2 == n { print $3; exit }')
  case $first in
    endbr64*) pass "$name begins with endbr64" ;;
    *) fail "$name begins with '$first', not endbr64" ;;
  esac
done
# Functions that hold arrays on the stack, as far as they stay functions of
# their own after optimisation across files: main holds the dialogue's.
found=0
for name in main '(anonymous namespace)::WritePendingRunError()' \
            '(anonymous namespace)::RaiseInOutError(int, void const*)' \
            'ReportException(Exception const&)'; do
  echo "$report" | awk -F'\t' -v n="$name" '$1 == "FIRST" && $2 == n { f = 1 } END { exit !f }' || continue
  found=$((found + 1))
  echo "$report" | awk -F'\t' -v n="$name" '$1 == "GUARD" && $2 == n { f = 1 } END { exit !f }' &&
    pass "$name reads the stack guard" || fail "$name does not read the stack guard"
done
[ "$found" -gt 0 ] || fail "none of the functions that hold arrays found"

for flag in -D_FORTIFY_SOURCE=3 -fstack-clash-protection -fstack-protector-strong -fcf-protection=full; do
  missing=$(grep '"command"' "$commands" | grep '/src/' | grep -v -c -- "$flag" || true)
  [ "$missing" -eq 0 ] && pass "every compile command carries $flag" || fail "$missing compile commands lack $flag"
done
exit $status
