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
# No -O at all is no optimisation either; and -fno-lto is the caller's
# choice too.
if configure no-level "-g" -DBUILD_TESTING=OFF; then
  says no-level "no -O fortifies nothing and leaves LTO out" '!-D_FORTIFY_SOURCE' '!-flto'
fi
if configure no-lto "-O2 -fno-lto" -DBUILD_TESTING=OFF; then
  says no-lto "-fno-lto leaves LTO out" '!-flto=auto' -D_FORTIFY_SOURCE=3
fi
# The sanitizer build, and the core the unit tests link, check the promises
# callers make; the program itself does not.
if configure sanitized "-O1" -DMATICE_SANITIZE=ON; then
  says sanitized "the sanitizer build checks promises" -DMATICE_ASSERTIONS
fi
if CXXFLAGS=-O2 cmake -S "$source" -B "$scratch/checked" -DCMAKE_BUILD_TYPE=None >/dev/null 2>&1; then
  checked=$(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("src/board/board.cc"):
        print(("checked" if "matice_core_checked.dir" in entry["command"] else "program"),
              "-DMATICE_ASSERTIONS" in entry["command"])
' "$scratch/checked/compile_commands.json" | sort | tr '\n' ' ')
  [ "$checked" = "checked True program False " ] && pass "the unit tests' core checks promises, the program not" ||
    fail "which cores check promises: $checked"
fi
# Asked not to run the tests, among other options, a build has none.
for options in "nocheck" "parallel=4 nocheck" "nocheck parallel=4" "noopt,nocheck"; do
  if DEB_BUILD_OPTIONS=$options configure "nocheck-$(echo "$options" | tr -c 'a-z0-9\n' -)" "-O2"; then
    tests=$(ctest --test-dir "$scratch/nocheck-$(echo "$options" | tr -c 'a-z0-9\n' -)" -N 2>/dev/null |
            sed -n 's/^Total Tests: //p')
    [ "$tests" = 0 ] && pass "DEB_BUILD_OPTIONS=\"$options\" registers no test" ||
      fail "DEB_BUILD_OPTIONS=\"$options\" registers $tests tests"
  fi
done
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

# A word of the caller's that clang warns about (-ffat-lto-objects is gcc's;
# -Xlinker -v is unused in a compile) costs none of the project's hardening:
# each flag is asked of the compiler on its own, and the words decide
# nothing that -O2 alone does not.
if command -v clang++ >/dev/null; then
  hardening() { # NAME: the flags the build chose, and whether it links a static PIE
    echo "$(cat "$scratch/$1/hardening-flags.txt") static-pie=$(sed -n 's/^MATICE_STATIC_PIE:INTERNAL=//p' \
          "$scratch/$1/CMakeCache.txt")"
  }
  if CC=clang CXX=clang++ configure clang "-O2" -DBUILD_TESTING=OFF -DMATICE_STATIC=ON; then
    for flags in "-O2 -ffat-lto-objects" "-O2 -Xlinker -v"; do
      name=clang$(echo "$flags" | tr -c 'a-z0-9\n' -)
      CC=clang CXX=clang++ configure "$name" "$flags" -DBUILD_TESTING=OFF -DMATICE_STATIC=ON || continue
      if [ "$(hardening "$name")" != "$(hardening clang)" ]; then
        fail "clang with CXXFLAGS=\"$flags\" hardens with $(hardening "$name"), with -O2: $(hardening clang)"
      else
        case $(uname -m) in
          x86_64|i?86) says "$name" "clang with CXXFLAGS=\"$flags\" keeps its hardening" \
                         -fstack-clash-protection -fcf-protection=full ;;
          *) pass "clang with CXXFLAGS=\"$flags\" keeps its hardening: $(hardening "$name")" ;;
        esac
      fi
    done
  fi
else
  echo "note: no clang: the probes under the caller's clang flags not checked"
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
    release.linux-hardening packaging.install-and-uninstall packaging.install-cases \
    packaging.install-and-package
  # make check runs the tests labelled quick, and no other choice of them;
  # among them, the release check of the program as it ships.
  recipe=$(make -n -s -C "$source" check BUILD_DIR="$scratch/makefile" | grep 'run-ctest.sh')
  case $recipe in
    *"--label-regex '^quick\$'"*) case $recipe in
      *" -E "*|*" -R "*|*" -L "*|*--exclude*|*--tests-regex*) fail "make check also chooses by name: $recipe" ;;
      *) pass "make check runs the tests labelled quick" ;; esac ;;
    *) fail "make check does not run the tests labelled quick: $recipe" ;;
  esac
  quick=$(ctest --test-dir "$scratch/makefile" -N -L '^quick$' | sed -n 's/^ *Test *#[0-9]*: //p')
  for test in unit unit.memory unit.platform docs.examples release.linux-hardening \
              packaging.install-and-uninstall; do
    echo "$quick" | grep -qx "$test" || fail "make check would not run $test"
  done
  # The Windows layer's object depends on the headers it reads, as the
  # compiler lists them.
  if grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$scratch/makefile/CMakeCache.txt" &&
     cmake --build "$scratch/makefile" --target matice_windows_layer >/dev/null 2>&1 &&
     [ -f "$scratch/makefile/windows-layer/platform-win32-x86_64.o" ]; then
    depfile=$(awk '/^# Custom command for windows-layer\/platform-win32-x86_64.o$/ { found = 1 }
                   found && /^  depfile = / { print $3; exit }' "$scratch/makefile/build.ninja")
    grep -q 'src/platform/platform.h' "${depfile:-/dev/null}" &&
      pass "the Windows layer's object depends on platform.h, as the compiler says" ||
      fail "the Windows layer's object does not depend on platform.h"
  else
    echo "note: no Ninja or no MinGW-w64 compiler: the Windows layer's dependencies not checked"
  fi
else
  tail -n 20 "$scratch/makefile.log"
  fail "make configure"
fi

[ "$status" -eq 0 ] && echo "the build's decisions: every case as expected"
exit $status
