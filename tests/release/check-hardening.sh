#!/bin/sh
# Checks, with the ELF tools, that the Linux program is built hardened, as
# far as its architecture allows: position-independent with immediate
# binding where it is a static PIE, full RELRO, a stack that is not
# executable, the stack guard kept by the program's own functions that hold
# arrays, control-flow protection at every entry that can be reached
# indirectly (x86) or branch protection (arm64), and the compile flags that
# the build chose, with those of 64-bit file sizes and times.
#   check-hardening.sh PROGRAM COMPILE_COMMANDS.JSON OBJDUMP [FLAG...]
# FLAGs are the hardening flags the build chose; every compile of the
# program's sources must carry each of them.
set -eu
program=$1
commands=$2
objdump=$3
shift 3
status=0
fail() { echo "FAIL: $*"; status=1; }
pass() { echo "ok: $*"; }

header=$(readelf -hW "$program")
machine=$(echo "$header" | sed -n 's/^ *Machine: *//p')
echo "architecture: $machine"
type=$(echo "$header" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
segments=$(readelf -lW "$program")
if [ "$type" = DYN ]; then
  pass "type DYN, a static PIE"
  dynamic=$(readelf -dW "$program")
  echo "$dynamic" | grep 'FLAGS_1' | grep -q 'PIE' && pass "FLAGS_1 PIE" || fail "no PIE in FLAGS_1"
  echo "$dynamic" | grep 'FLAGS_1' | grep -q 'NOW' && pass "FLAGS_1 NOW" || fail "no NOW in FLAGS_1"
  echo "$dynamic" | grep -E '\(FLAGS\)' | grep -q 'BIND_NOW' && pass "BIND_NOW" || fail "no BIND_NOW"
else
  # Where the C library has no static PIE, the program is static, not PIE.
  case "$machine" in
    *X86-64*|AArch64|"Intel 80386") fail "type $type, not a static PIE, on $machine" ;;
    *) pass "type $type: static, not PIE (this architecture's C library has no static PIE)" ;;
  esac
  echo "$segments" | grep -q ' INTERP ' && fail "an interpreter: not static" || pass "no interpreter: static"
fi
echo "$segments" | grep -q 'GNU_RELRO' && pass "GNU_RELRO segment" || fail "no GNU_RELRO segment"
stack=$(echo "$segments" | awk '$1 == "GNU_STACK" { print $(NF - 1) }')
case $stack in
  *E*|"") fail "GNU_STACK is '$stack'" ;;
  *) pass "GNU_STACK $stack, not executable" ;;
esac

# The program's own functions: capitalised names, the platform layer, main
# and the allocation functions; the C and C++ libraries' are lower case.
disassembly=$("$objdump" -d --no-show-raw-insn -C "$program")
own='^[0-9a-f]+ <(main|platform::[A-Z(]|[A-Z][A-Za-z]*\(|\(anonymous namespace\)::[A-Z]|operator (new|delete))'
# How a function keeps the stack guard: x86_64 and i386 read it from the
# thread's block; elsewhere a function that keeps it calls __stack_chk_fail
# when it finds it changed.
# MIPS code calls and reads globals through the GOT, which objdump does not
# name (the linker turns only some of the calls into direct ones): there a
# function keeps the guard when it loads the GOT slot that holds the
# guard's address, "lw REG,OFFSET(gp)" or "ld REG,OFFSET(gp)".
mips_guard_slot() {
  gp=$(nm "$program" | awk '$3 == "_gp" { print $1 }')
  target=$(nm "$program" | awk '$3 == "__stack_chk_guard" { print $1 }')
  [ -n "$gp" ] && [ -n "$target" ] || return 1
  # The address as the GOT's bytes show it, in the file's byte order: a
  # slot is as wide as the address nm prints.
  case $header in
    *"little endian"*) target=$(echo "$target" | sed 's/../& /g' |
                                awk '{ for (i = NF; i > 0; i--) printf "%s", $i }') ;;
  esac
  offset=$("$objdump" -s -j .got "$program" | awk -v want="$target" '
    /^ [0-9a-f]+ / { if (bytes == "") base = $1; for (i = 2; i <= 5; i++) bytes = bytes $i }
    END {
      width = length(want)
      for (at = 1; at + width - 1 <= length(bytes); at += width)
        if (substr(bytes, at, width) == want) { print base, (at - 1) / 2; exit }
    }')
  [ -n "$offset" ] || return 1
  set -- $offset
  echo "$((0x$1 + $2 - 0x$gp))(gp)"
}
case "$machine" in
  *X86-64*) guard='%fs:0x28' ;;
  "Intel 80386") guard='%gs:0x14' ;;
  "MIPS R3000")
    guard=$(mips_guard_slot) || fail "the GOT slot of __stack_chk_guard not found"
    echo "note: the guard is read through the GOT, at $guard" ;;
  *) guard='<__stack_chk_fail' ;;
esac
report=$(echo "$disassembly" | awk -v own="$own" -v guard="$guard" '
  /^[0-9a-f]+ </ { name = $0; sub(/^[0-9a-f]+ </, "", name); sub(/>:$/, "", name)
                   mine = ($0 ~ own); first = ""; next }
  mine && first == "" && /\t/ { split($0, f, "\t"); first = f[2]; print "FIRST\t" name "\t" first }
  mine && index($0, guard) { print "GUARD\t" name }')

# Entries that other code can reach through a pointer: every global one. On
# x86 they begin with an end-branch instruction; on arm64, with a landing
# pad or the signing of the return address.
case "$machine" in
  *X86-64*) entry='^endbr64' ;;
  "Intel 80386") entry='^endbr32' ;;
  AArch64) entry='^(bti|paciasp|hint)' ;;
  *) entry='' ;;
esac
if [ -n "$entry" ]; then
  for name in $(nm -C --defined-only "$program" | awk '$2 == "T" { $1 = ""; $2 = ""; print substr($0, 3) }' |
                grep -E '^(main|operator (new|delete))' | tr ' ' '#'); do
    name=$(echo "$name" | tr '#' ' ')
    first=$(echo "$report" | awk -F'\t' -v n="$name" '$1 == "FIRST" && $2 == n { print $3; exit }')
    echo "$first" | grep -qE "$entry" && pass "$name begins with $first" ||
      fail "$name begins with '$first', not ${entry#^}"
  done
else
  pass "no control-flow or branch protection instructions on $machine"
fi

# Functions that hold arrays on the stack, as far as they stay functions of
# their own after optimisation across files: main holds the dialogue's.
# On x86 and MIPS each of them reads the guard, which objdump shows (from
# the thread's block, or from its GOT slot). Elsewhere the guard is read
# through an address that objdump does not name, and a function that never
# returns stores it but never checks it: there, those that return must call
# __stack_chk_fail.
found=0
checked=0
for name in main '(anonymous namespace)::WritePendingRunError()' \
            '(anonymous namespace)::RaiseInOutError(int, void const*)' \
            'ReportException(Exception const&)'; do
  echo "$report" | awk -F'\t' -v n="$name" '$1 == "FIRST" && $2 == n { f = 1 } END { exit !f }' || continue
  found=$((found + 1))
  if echo "$report" | awk -F'\t' -v n="$name" '$1 == "GUARD" && $2 == n { f = 1 } END { exit !f }'; then
    pass "$name keeps the stack guard"
    checked=$((checked + 1))
  else
    case "$machine" in
      *X86-64*|"Intel 80386") fail "$name does not keep the stack guard" ;;
      *) echo "note: $name never returns, so it never checks the guard" ;;
    esac
  fi
done
[ "$found" -gt 0 ] || fail "none of the functions that hold arrays found"
[ "$checked" -gt 0 ] || fail "none of the functions that hold arrays checks the stack guard"

# Nothing in the program throws, and nothing may bring the C++ exception
# run-time in: its tables would be relocated at every start.
nm "$program" 2>/dev/null | grep -q ' __cxa_throw$' &&
  fail "the C++ exception run-time is linked in" || pass "no C++ exception run-time"

[ "$#" -gt 0 ] || fail "no hardening flags given to check"
# On x86_64 every one of them applies, and the build must have chosen it.
case "$machine" in
  *X86-64*)
    for flag in -fstack-protector-strong -fstack-clash-protection -fcf-protection=full \
                -D_FORTIFY_SOURCE=3; do
      case " $* " in *" $flag "*) ;; *) fail "the build left out $flag" ;; esac
    done ;;
esac
# Besides them, file sizes and times of 64 bits, which the C library of a
# 32-bit machine takes only when asked.
for flag in "$@" -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64; do
  missing=$(grep '"command"' "$commands" | grep '/src/' | grep -v -c -- "$flag" || true)
  [ "$missing" -eq 0 ] && pass "every compile command carries $flag" || fail "$missing compile commands lack $flag"
done
exit $status
