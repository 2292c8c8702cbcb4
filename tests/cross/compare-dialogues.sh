#!/bin/sh
# One set of dialogues through every program built: the Linux program of
# each architecture under its emulator, and the Windows programs under Wine
# where the host build made them. Each must answer as the host's program
# does. The dialogues are the fuzz run's corpus, what the last fuzz run
# found, then random ones, COUNT in all, a third of them at least random.
#   compare-dialogues.sh HOST-BUILD-DIR COUNT JOBS FUZZ-BUILD-DIR ARCH...
set -u
host=$1 count=$2 jobs=$3 fuzz=$4
shift 4
# Absolute: Wine takes no other prefix, and stopping the server below
# with a relative one would fail and leave it running.
host=$(cd "$host" && pwd) || exit 1
top=$(cd "$(dirname "$0")/../.." && pwd)
programs=""
for arch in "$@"; do
  emulator=$("$top/tests/cross/emulator.sh" "$arch")
  [ -x "$host/linux-$arch/matice" ] && programs="$programs linux-$arch=$emulator,$host/linux-$arch/matice"
done
for arch in x86_64 i686; do
  launcher=$host/wine-run-$arch
  program=$host/windows-$arch/matice.exe
  if [ -x "$launcher" ] && [ -f "$program" ]; then
    programs="$programs windows-$arch=$launcher,$program"
  else
    echo "windows-$arch: not compared (the host build made no $program or no Wine launcher for it)"
  fi
done
case "$programs" in *windows-*)
  # The prefix and its server, as the Windows tests make them.
  (cd "$host" && ctest -R '^windows\.wine-prefix$' >/dev/null 2>&1) ||
    echo "the Wine prefix could not be made: see ctest -R windows.wine-prefix in $host" ;;
esac
# shellcheck disable=SC2086 # one word a program
python3 "$top/tests/cross/differential.py" --reference="$host/matice" --count="$count" \
  --jobs="$jobs" --inputs="$top/tests/fuzz/corpus" --inputs="$fuzz/tests/fuzz/found" $programs
status=$?
case "$programs" in *windows-*)
  WINEPREFIX=$host/wine-prefix wineserver -k 2>/dev/null ;;
esac
exit $status
