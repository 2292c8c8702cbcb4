#!/bin/sh
# Builds the Linux program for other Debian architectures with Debian's
# cross compilers, and tests each under its qemu-user emulator: the release
# check, the package check, the black-box suite and, for the architectures
# in UNIT_ARCHS, the unit tests built for that architecture. Prints one line
# an architecture; the status is a failure when any architecture failed to
# build or failed a test.
#   run-tests.sh HOST-BUILD-DIR ARCH...
# HOST-BUILD-DIR holds the black-box test program (matice_blackbox_tests),
# which runs on this machine. Each ARCH is built in HOST-BUILD-DIR/linux-ARCH.
set -u
host=$1
shift
top=$(cd "$(dirname "$0")/../.." && pwd)
tests=$host/tests/matice_blackbox_tests
[ -x "$tests" ] || { echo "no $tests: build the host tests first"; exit 1; }
status=0
for arch in "$@"; do
  dir=$host/linux-$arch
  started=$(date +%s)
  unit=false
  case " ${UNIT_ARCHS:-} " in *" $arch "*) unit=true ;; esac
  targets="matice out_of_memory_at_start"
  if $unit; then targets="$targets matice_unit_tests matice_memory_tests matice_platform_tests"; fi
  # shellcheck disable=SC2086: the flags and targets are words
  if ! cmake -S "$top" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/linux-cross.cmake" \
         -DMATICE_ARCH="$arch" -DCMAKE_BUILD_TYPE=Release -DMATICE_STATIC=ON ${CMAKE_FLAGS:-} \
         >"$dir.log" 2>&1 ||
     ! cmake --build "$dir" --parallel "${JOBS:-2}" --target $targets >>"$dir.log" 2>&1; then
    echo "$arch: FAILED to build (see $dir.log)"
    status=1
    continue
  fi
  emulator=$("$top/tests/cross/emulator.sh" "$arch")
  objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$dir/CMakeCache.txt")
  left_out=$(grep -o 'Hardening left out: .*' "$dir.log" | head -1)
  # shellcheck disable=SC2046: the flags are words
  if ! "$top/tests/release/check-hardening.sh" "$dir/matice" "$dir/compile_commands.json" \
       "$objdump" $(cat "$dir/hardening-flags.txt") >"$dir.hardening.log" 2>&1; then
    echo "$arch: FAILED the release check (see $dir.hardening.log)"
    grep FAIL "$dir.hardening.log"
    status=1
  fi

  units="unit tests not run (not in UNIT_ARCHS)"
  if $unit; then
    if "$top/tests/run-ctest.sh" "$dir" --parallel "${JOBS:-2}" >"$dir.unit.log" 2>&1; then
      units="unit tests: $(grep -o '[0-9]*% tests passed.*' "$dir.unit.log" | tail -1)"
    else
      units="unit tests FAILED (see $dir.unit.log)"
      grep -E '^ *[0-9]+ - .*(Failed|Not Run|Timeout)' "$dir.unit.log"
      status=1
    fi
  fi

  # The .deb, labelled with this architecture, as a distribution takes it.
  rm -f "$dir"/matice_*.deb
  if (cd "$dir" && cmake --build . --target matice_shipped && cpack) >"$dir.package.log" 2>&1 &&
     "$top/tests/release/check-package.sh" "$dir"/matice_*.deb >>"$dir.package.log" 2>&1; then
    package="$(basename "$dir"/matice_*.deb) lintian-clean"
  else
    package="the package FAILED (see $dir.package.log)"
    grep FAIL "$dir.package.log"
    status=1
  fi

  "$tests" --program="$dir/matice" --emulator="$emulator" --objdump="$objdump" \
    --out-of-memory-at-start="$dir/out_of_memory_at_start" >"$dir.tests.log" 2>&1
  result=$?
  passed=$(grep -c '^\[       OK \]' "$dir.tests.log")
  skipped=$(grep -c '^\[  SKIPPED \] .*(' "$dir.tests.log")
  failed=$(grep -c '^\[  FAILED  \] .*(' "$dir.tests.log")
  # Tests that passed with a part of their checks left out, and the part.
  parts=$(grep '^LEFT OUT: ' "$dir.tests.log" | sort | uniq -c | sed 's/^ *\([0-9]*\) LEFT OUT: /\1 left out /' |
          paste -sd ';' - | sed 's/;/; /g')
  echo "$arch ($(($(date +%s) - started)) s): black-box $passed passed${parts:+ ($parts)}," \
       "$failed failed, $skipped skipped under $emulator; $units; $package${left_out:+; $left_out}"
  [ "$result" -eq 0 ] || { status=1; grep '^\[  FAILED  \] .*(' "$dir.tests.log"; }
done
exit $status
