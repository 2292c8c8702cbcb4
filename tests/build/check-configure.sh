#!/bin/sh
# The build's decisions, pinned where they are made: configures the source
# in scratch folders with the flags a caller gives, as a distribution does
# (build type None, the flags in CXXFLAGS), and checks the flags that came
# out of it for one of the program's files, the flags given to the Windows
# programs' own builds, and the tests registered, in a plain configure and
# in the Makefile's. Builds nothing.
#   check-configure.sh SOURCE-DIR
set -u
source=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
pass() { echo "ok: $*"; }

# configure NAME CXXFLAGS [CMAKE ARGUMENTS...]: a build in $scratch/NAME.
configure() {
  name=$1 flags=$2
  shift 2
  if ! CXXFLAGS=$flags cmake -S "$source" -B "$scratch/$name" -DCMAKE_BUILD_TYPE=None "$@" \
       >"$scratch/$name.log" 2>&1; then
    tail -n 20 "$scratch/$name.log"
    fail "configuring with CXXFLAGS=\"$flags\" $*"
    return 1
  fi
}

# The compile command of one of the program's files, as the build has it.
compiled() { # NAME
  python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("src/board/board.cc") and "matice_core.dir" in entry.get("output", entry["command"]):
        print(entry["command"])
        break
' "$scratch/$1/compile_commands.json"
}

# says NAME WHAT WORDS...: the compile command holds each word (a word
# "!WORD" it must not hold).
says() {
  name=$1 what=$2
  shift 2
  command=" $(compiled "$name") "
  for word in "$@"; do
    case $word in
      !*) case $command in *" ${word#!}"*) fail "$what: the compile command holds ${word#!}: $command"; return ;; esac ;;
      *) case $command in *" $word "*) ;; *) fail "$what: the compile command lacks $word: $command"; return ;; esac ;;
    esac
  done
  pass "$what"
}

# The optimisation level is the caller's last one: -O0 after -O2 is no
# optimisation, so neither checked functions nor optimisation across files.
if configure last-level "-O2 -O0" -DBUILD_TESTING=OFF; then
  says last-level "-O2 -O0 fortifies nothing and leaves LTO out" '!-D_FORTIFY_SOURCE' '!-flto'
fi
# A fortify level the caller set is the caller's; LTO the caller asks for is
# the caller's, fat objects and all.
if configure caller-choices "-O2 -D_FORTIFY_SOURCE=2 -flto=auto -ffat-lto-objects" \
     -DBUILD_TESTING=OFF; then
  says caller-choices "the caller's fortify level and fat LTO objects stay the caller's" \
    -D_FORTIFY_SOURCE=2 '!-D_FORTIFY_SOURCE=3' -ffat-lto-objects '!-fno-fat-lto-objects'
fi
# Optimised, with nothing else said: the project's level and LTO.
if configure optimised "-O2" -DBUILD_TESTING=OFF -DMATICE_WINDOWS=ON; then
  says optimised "-O2 alone is fortified at level 3 and optimised across files" \
    -D_FORTIFY_SOURCE=3 -flto=auto
  # The Windows programs' builds start from none of this machine's flags.
  for commands in "$scratch"/optimised/matice_windows_*-prefix/tmp/matice_windows_*-cfgcmd.txt; do
    [ -f "$commands" ] || { echo "note: no MinGW-w64 compiler, no Windows build to check"; break; }
    if grep -q ';-DCMAKE_CXX_FLAGS=;' "$commands" && grep -q ';-DCMAKE_C_FLAGS=;' "$commands"; then
      pass "$(basename "$commands" -cfgcmd.txt) is given none of the caller's flags"
    else
      fail "$(basename "$commands" -cfgcmd.txt) is given the caller's flags: $(cat "$commands")"
    fi
  done
fi

# registers NAME TEST...: the build registers each test (a regular
# expression that one test's name must match).
# The black-box tests are listed once their program is built; until then
# GoogleTest registers one test in their place, named for that.
BLACKBOX='matice_blackbox_tests_NOT_BUILT'
registers() {
  name=$1
  shift
  list=$(ctest --test-dir "$scratch/$name" -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p')
  missing=
  for test in "$@"; do
    echo "$list" | grep -qE "^$test\$" || missing="$missing $test"
  done
  if [ -n "$missing" ]; then
    fail "the $name build registers no test$missing"
  else
    pass "the $name build registers $*"
  fi
}

# A plain configure, as a distribution's: the in-process tests, the
# black-box tests and the documents' examples.
if configure plain "-O2"; then
  registers plain unit unit.memory unit.platform "$BLACKBOX" docs.examples
fi
# The Makefile's own configure: the program as shipped, and the tests that
# check it so.
if make -s -C "$source" configure BUILD_DIR="$scratch/makefile" >"$scratch/makefile.log" 2>&1; then
  registers makefile unit unit.memory unit.platform "$BLACKBOX" docs.examples \
    release.linux-hardening packaging.install-and-uninstall install-and-package
else
  tail -n 20 "$scratch/makefile.log"
  fail "make configure"
fi

[ "$status" -eq 0 ] && echo "the build's decisions: every case as expected"
exit $status
