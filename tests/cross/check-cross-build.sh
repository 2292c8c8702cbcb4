#!/bin/sh
# A cross build for arm64 with its tests, as a packager makes one from the
# README's words, on a machine with the target's C library and C++ run-time
# installed (libc6:arm64, libstdc++6:arm64), as a Debian cross build has
# them:
# - the README's recipe, run as written into BUILD-DIR, builds the tests
#   and runs every one to the end under qemu-user, and all pass;
# - the same build, where no emulator runs the target's programs, says why
#   when it is configured, and each test skips with that reason;
# - the source as a Debian package for arm64 (dpkg-buildpackage --host-arch
#   arm64, with the README's Build-Depends and nothing in debian/rules)
#   builds, runs its tests under qemu-user and passes them, and lintian
#   finds no error or warning in it.
#   check-cross-build.sh BUILD-DIR
set -u
dir=$(mkdir -p "$1" && cd "$1" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
for need in aarch64-linux-gnu-g++:g++-aarch64-linux-gnu qemu-aarch64:qemu-user; do
  command -v "${need%%:*}" >/dev/null ||
    { echo "SKIPPED: the arm64 cross build: no ${need%%:*} (package ${need#*:})"; exit 0; }
done
for library in libc.so.6:libc6 libstdc++.so.6:libstdc++6; do
  [ -e "/usr/lib/aarch64-linux-gnu/${library%%:*}" ] ||
    { echo "SKIPPED: the arm64 cross build: no ${library%%:*} of arm64 (package ${library#*:}:arm64)"
      exit 0; }
done

# The recipe, from the README: the lines from its cmake -S to the end of
# its block, with the build folder this check's.
recipe=$(sed -n '/^cmake -S \. -B build-arm64 -DCMAKE_SYSTEM_NAME=Linux/,/^```/p' "$top/README.md" |
         sed '$d' | sed "s|build-arm64|$dir|g")
[ -n "$recipe" ] || { echo "FAIL: the README gives no cross recipe for arm64"; exit 1; }
started=$(date +%s)
rm -rf "$dir"
if ! (cd "$top" && CMAKE_BUILD_PARALLEL_LEVEL=${JOBS:-2} sh -ec "$recipe") \
     >"$dir.log" 2>&1; then
  tail -n 30 "$dir.log"
  fail "the README's cross recipe for arm64 failed (see $dir.log)"
elif ! grep -q '^100% tests passed, 0 tests failed out of 3$' "$dir.log" || grep -q '[*][*][*]Skipped' "$dir.log"; then
  grep -E 'tests passed|[*][*][*]Skipped' "$dir.log"
  fail "the README's cross recipe for arm64 ran other than its three tests, all passed"
else
  echo "ok: the README's cross recipe for arm64 built and passed its 3 tests under" \
       "$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$dir/CMakeCache.txt")" \
       "in $(($(date +%s) - started)) s"
fi

# No emulator that runs the target's programs: the one found stands in for
# one that fails.
if cmake -S "$top" -B "$dir" -DCMAKE_CROSSCOMPILING_EMULATOR= -DMATICE_QEMU_arm64=/bin/false \
     >"$dir.none.log" 2>&1 &&
   "$top/tests/run-ctest.sh" "$dir" >>"$dir.none.log" 2>&1; then
  reason=$(sed -n 's/^-- The tests are built for aarch64, and skip: no emulator runs them here: //p' \
             "$dir.none.log")
  skipped=$(grep -c "^  unit[a-z.]*: matice_[a-z]*_tests is built for aarch64, and no emulator runs it here: " \
              "$dir.none.log")
  if [ -n "$reason" ] && [ "$skipped" = 3 ]; then
    echo "ok: with no emulator that runs them, the 3 tests skip, and say why: $reason"
  else
    tail -n 20 "$dir.none.log"
    fail "with no emulator that runs them, the tests did not say why, or did not all skip"
  fi
else
  tail -n 20 "$dir.none.log"
  fail "with no emulator that runs them, configuring or the tests failed (see $dir.none.log)"
fi

# The Debian cross build.
for tool in dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian git:git; do
  command -v "${tool%%:*}" >/dev/null ||
    { echo "SKIPPED: the Debian cross build: ${tool%%:*} is missing (package ${tool#*:})"; exit $status; }
done
[ -e "$top/.git" ] ||
  { echo "SKIPPED: the Debian cross build: $top is no git checkout"; exit $status; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
. "$top/tests/release/debian-build.sh"
debian_tree "$top" || { echo "FAIL: the source tree could not be made"; exit 1; }
if ! (cd "$tree" && dpkg-checkbuilddeps -a arm64) >"$scratch/builddeps.log" 2>&1; then
  echo "SKIPPED: the Debian cross build: $(cat "$scratch/builddeps.log")"
  exit $status
fi
started=$(date +%s)
if ! debian_build cross.log "--host-arch arm64 --build=binary"; then
  tail -n 40 "$scratch/cross.log"
  fail "dpkg-buildpackage --host-arch arm64 failed"
elif ! grep -q '^100% tests passed, 0 tests failed out of 3$' "$scratch/cross.log" ||
     grep -q '[*][*][*]Skipped' "$scratch/cross.log"; then
  grep -E 'tests passed|[*][*][*]Skipped' "$scratch/cross.log"
  fail "dpkg-buildpackage --host-arch arm64 ran other than its three tests, all passed"
else
  echo "ok: dpkg-buildpackage --host-arch arm64 built and passed its 3 tests under" \
       "$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$tree"/obj-*/CMakeCache.txt)" \
       "in $(($(date +%s) - started)) s"
  if ! debian_lint "$scratch"/matice_1.0.0_arm64.changes; then
    fail "lintian found errors or warnings in the arm64 package"
  else
    echo "ok: lintian -EvIL +pedantic on the arm64 package: no error or warning"
  fi
fi
exit $status
