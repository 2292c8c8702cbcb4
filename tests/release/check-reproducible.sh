#!/bin/sh
# Builds the last commit twice, from its source as a tarball (git archive)
# unpacked at paths of different lengths, at different times, with the tests
# off, and compares what a release ships: the Linux program, both Windows
# programs and the packages, and the program and package of each other
# architecture named. Neither build has git's history or is given
# SOURCE_DATE_EPOCH: the packages take their time from the source itself.
#   check-reproducible.sh [ARCH...]
set -eu
top=$(git rev-parse --show-toplevel)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH

build() {
  mkdir -p "$1"
  git -C "$top" archive HEAD | tar -x -C "$1"
  (cd "$1" && make package BUILD_DIR=build CMAKE_FLAGS=-DBUILD_TESTING=OFF >"$1.log" 2>&1) ||
    { tail -n 30 "$1.log"; echo "FAIL: the build in $1"; exit 1; }
  for arch in $archs; do
    (cd "$1" && make package ARCH="$arch" CMAKE_FLAGS=-DBUILD_TESTING=OFF >>"$1.log" 2>&1) ||
      { tail -n 30 "$1.log"; echo "FAIL: the $arch build in $1"; exit 1; }
  done
}
archs="$*"
build "$work/a"
sleep 2
build "$work/second-tarball-at-a-longer-path"

status=0
compared=0
others=""
for arch in $archs; do
  others="$others build/linux-$arch/matice $(cd "$work/a" && ls build/linux-"$arch"/dist/*)"
done
for file in build/matice build/windows-x86_64/matice.exe build/windows-i686/matice.exe \
            $(cd "$work/a" && ls build/dist/*) $others; do
  [ -e "$work/a/$file" ] || continue
  compared=$((compared + 1))
  if cmp -s "$work/a/$file" "$work/second-tarball-at-a-longer-path/$file"; then
    echo "ok: $file is the same"
  else
    echo "FAIL: $file differs"
    status=1
  fi
done
[ "$compared" -ge 5 ] || { echo "FAIL: only $compared files to compare"; status=1; }
exit $status
