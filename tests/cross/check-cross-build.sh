#!/bin/sh
# Configures and builds the source for another architecture as a
# distribution's cross build does (dpkg-buildpackage --host-arch ARCH: CMake
# is told the system, the processor and the compilers, with no toolchain
# file of the project's and no emulator), with the tests on: the build must
# never run a program of that architecture, and the tests must be there for
# a run under an emulator. Runs nothing of that architecture itself.
#   check-cross-build.sh BUILD-DIR ARCH
set -u
dir=$1
arch=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
# The GNU triplet of the architecture, from the project's own table.
triplet=$(awk -v arch="$arch" '$1 == arch && $3 ~ /^qemu-/ { print $2 }' \
            "$top/cmake/linux-cross.cmake")
[ -n "$triplet" ] || { echo "FAIL: $arch is not one of Debian's architectures"; exit 1; }
command -v "$triplet-g++" >/dev/null ||
  { echo "SKIPPED: no $triplet-g++ (package g++-$triplet)"; exit 0; }

started=$(date +%s)
if ! cmake -S "$top" -B "$dir" -DCMAKE_SYSTEM_NAME=Linux \
       -DCMAKE_SYSTEM_PROCESSOR="${triplet%%-*}" -DCMAKE_C_COMPILER="$triplet-gcc" \
       -DCMAKE_CXX_COMPILER="$triplet-g++" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=ON \
       >"$dir.log" 2>&1 ||
   ! cmake --build "$dir" --parallel "${JOBS:-2}" >>"$dir.log" 2>&1; then
  tail -n 30 "$dir.log"
  echo "FAIL: the $arch cross build with its tests on, and no emulator, did not build (see $dir.log)"
  exit 1
fi
list=$(ctest --test-dir "$dir" -N | sed -n 's/^ *Test *#[0-9]*: //p' | tr '\n' ' ')
for test in unit unit.memory unit.platform; do
  case " $list" in *" $test "*) ;; *)
    echo "FAIL: the $arch cross build registers no test $test (it registers: $list)"
    exit 1 ;;
  esac
done
echo "ok: the $arch cross build with its tests on and no emulator built in" \
     "$(($(date +%s) - started)) s, its tests registered for an emulator to run: $list"
