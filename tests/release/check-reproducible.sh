#!/bin/sh
# Builds the last commit twice, from clones at paths of different lengths
# and at different times, with the tests off, and compares what a release
# ships: the Linux program, both Windows programs and the packages. Neither
# build is given SOURCE_DATE_EPOCH: the packages take the commit's time.
set -eu
top=$(git rev-parse --show-toplevel)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH

build() {
  git clone -q "$top" "$1"
  (cd "$1" && make package BUILD_DIR=build CMAKE_FLAGS=-DMATICE_TESTS=OFF >"$1.log" 2>&1) ||
    { tail -n 30 "$1.log"; echo "FAIL: the build in $1"; exit 1; }
}
build "$work/a"
sleep 2
build "$work/second-clone-at-a-longer-path"

status=0
compared=0
for file in build/matice build/windows-x86_64/matice.exe build/windows-i686/matice.exe \
            $(cd "$work/a" && ls build/dist/*); do
  [ -e "$work/a/$file" ] || continue
  compared=$((compared + 1))
  if cmp -s "$work/a/$file" "$work/second-clone-at-a-longer-path/$file"; then
    echo "ok: $file is the same"
  else
    echo "FAIL: $file differs"
    status=1
  fi
done
[ "$compared" -ge 5 ] || { echo "FAIL: only $compared files to compare"; status=1; }
exit $status
