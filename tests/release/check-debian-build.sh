#!/bin/sh
# Packages the source as a Debian maintainer would, with a debian/ folder
# of the fewest lines (its rules: dh with the cmake build system, nothing
# else; debian-build.sh), as a user who is not root: the build of the
# source package and the binary one and their tests must pass, and the
# result must satisfy lintian (-EvIL +pedantic: no error or warning),
# blhc --all (every compile and link with the distribution's flags) and
# hardening-check; the black-box tests and the documents' examples must
# pass against the package's own program, unpacked (dpkg-deb -x) into a
# scratch folder, as the package's tests of the installed program run them.
# A second build, with clang and its tests on, must pass its tests too; a
# third, with DEB_BUILD_OPTIONS=nocheck, must compile no test or benchmark
# program. Works in a scratch copy of the files git tracks, as they are in
# the working tree; writes nothing else.
#   check-debian-build.sh SOURCE-DIR
set -u
source=$(cd "$1" && pwd)
skip() {
  echo "SKIPPED: the Debian package build: $*"
  exit 0
}
for tool in dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian blhc:blhc \
            hardening-check:devscripts fakeroot:fakeroot git:git clang:clang; do
  command -v "${tool%%:*}" >/dev/null || skip "${tool%%:*} is missing (package ${tool#*:})"
done
[ -e "$source/.git" ] || skip "$source is no git checkout, whose files make the source package"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
. "$(dirname "$0")/debian-build.sh"
debian_tree "$source" || { echo "FAIL: the source tree could not be made"; exit 1; }

if ! (cd "$tree" && dpkg-checkbuilddeps) >"$scratch/builddeps.log" 2>&1; then
  skip "$(cat "$scratch/builddeps.log")"
fi

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

started=$(date +%s)
if ! debian_build build.log --build=full; then
  tail -n 60 "$scratch/build.log"
  echo "FAIL: dpkg-buildpackage failed"
  exit 1
fi
echo "ok: built and tested in $(($(date +%s) - started)) s, as $(as_user id -un)"
grep -E '[0-9]+% tests passed' "$scratch/build.log" | tail -1

deb=$(ls "$scratch"/matice_*.deb)
# The source package and the binary ones, as the upload (.changes) names them.
changes=$(ls "$scratch"/matice_*.changes)
grep -q ' matice_1\.0\.0\.dsc$' "$changes" ||
  fail "the build made no source package: $changes names none"
if ! debian_lint "$changes"; then
  fail "lintian found errors or warnings"
else
  echo "ok: lintian -EvIL +pedantic on the source package and the .deb: no error or warning"
fi
grep -E '^[IPX]: ' "$scratch/lintian.log"

if blhc --all "$scratch/build.log" >"$scratch/blhc.log" 2>&1; then
  echo "ok: blhc --all: every compile and link with the distribution's flags, tests' too"
else
  cat "$scratch/blhc.log"
  fail "blhc --all"
fi

# Control-flow protection: Debian 12's start files carry no IBT or SHSTK
# property, so no program built there has it. Fortified functions: the
# compiler proves every call of one in this program safe (a read of at most
# 128 bytes into 128, and the like), so none of the checked variants is
# left, and hardening-check takes that for their absence, a false alarm its
# manual names. That the build fortifies is blhc's check above: every
# compile carries the distribution's -D_FORTIFY_SOURCE with optimisation.
dpkg-deb -x "$deb" "$scratch/installed"
# The plain install's manual page, which names no file the package lacks.
"$(dirname "$0")/../install/check-manual-names.sh" "$scratch/installed" usr ||
  fail "the package's manual page names a file it lacks"
if hardening-check --nocfprotection --nofortify "$scratch/installed/usr/bin/matice" \
     >"$scratch/hardening.log" 2>&1; then
  echo "ok: hardening-check --nocfprotection --nofortify"
else
  fail "hardening-check --nocfprotection --nofortify"
fi
cat "$scratch/hardening.log"

# The package's own program, tested where it lies as a distribution's tests
# of the installed package test it: the black-box tests and the documents'
# examples, built from the source alone against it.
started=$(date +%s)
program=$scratch/installed/usr/bin/matice
if (as_user cmake -S "$tree" -B "$scratch/installed-tests" -DMATICE_TESTED_PROGRAM="$program" &&
    as_user cmake --build "$scratch/installed-tests" --parallel "${JOBS:-2}" &&
    as_user ctest --test-dir "$scratch/installed-tests" --parallel "${JOBS:-2}" \
      --output-on-failure) >"$scratch/installed-tests.log" 2>&1; then
  echo "ok: the package's program, unpacked, passes the tests of an installed program in" \
       "$(($(date +%s) - started)) s: $(grep -o '[0-9]*% tests passed.*' "$scratch/installed-tests.log")"
else
  tail -n 40 "$scratch/installed-tests.log"
  fail "the tests of the installed program failed against the package's program"
fi

# Built with clang, its tests on and run, as a distribution that builds
# with clang builds it. Debian 12's dwz (dh_dwz) reads no DWARF 5, which is
# clang 14's own: as a maintainer of a package built with clang there would,
# the build asks for DWARF 4.
rm -f "$scratch"/matice_*.deb
started=$(date +%s)
if debian_build clang.log --build=binary "" CC=clang CXX=clang++ DEB_CFLAGS_MAINT_APPEND=-gdwarf-4 \
     DEB_CXXFLAGS_MAINT_APPEND=-gdwarf-4; then
  echo "ok: built with clang and tested in $(($(date +%s) - started)) s:" \
       "$(grep -oE '[0-9]+% tests passed.*' "$scratch/clang.log" | tail -1)"
  grep -q "CXX compiler identification is Clang" "$scratch/clang.log" ||
    fail "the clang build was not built by clang"
else
  tail -n 60 "$scratch/clang.log"
  fail "dpkg-buildpackage with clang failed"
fi

# Asked not to run the tests, the build compiles none of them either.
started=$(date +%s)
if ! debian_build nocheck.log --build=binary nocheck; then
  tail -n 40 "$scratch/nocheck.log"
  fail "dpkg-buildpackage with nocheck failed"
elif ! grep -qE -- ' -c [^ ]*/tests/' "$scratch/build.log"; then
  fail "the first build's log shows no test compiled: the check below would see nothing"
elif grep -E -- ' -c [^ ]*/(tests|bench)/' "$scratch/nocheck.log"; then
  fail "with nocheck, the build compiled the tests or benchmarks above"
else
  echo "ok: with nocheck, built in $(($(date +%s) - started)) s and no test or benchmark compiled"
fi
exit $status
