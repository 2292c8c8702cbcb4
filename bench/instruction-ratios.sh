#!/bin/sh
# Instructions that matice and the reference floor execute for the same run,
# counted by callgrind: unlike time, the count repeats exactly, whatever else
# the machine is doing. Each runs in an empty environment (env -i): the C
# library reads every variable at start-up, and the count would grow with
# the caller's (by some 24,000 instructions for 30 variables). Output goes
# into a file, as a caller saving the board would send it.
#   instruction-ratios.sh MATICE REFERENCE
set -eu
matice=$1
reference=$2
if ! command -v valgrind >/dev/null 2>&1; then
  echo "instruction ratios skipped: valgrind is missing (Debian package valgrind)"
  exit 0
fi
valgrind=$(command -v valgrind)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of one run of a program on the input.
count() {
  printf "$2" >"$work/in"
  env -i "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$work/in" >"$work/out" \
    2>"$work/log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log"
}

printf '%-36s %12s %12s %7s %6s\n' "run (output into a file)" "matice" "reference" "ratio" "goal"
for run in "1:size 1 (start-up and exit):1.10" "99:size 99:1.20"; do
  size=${run%%:*}
  rest=${run#*:}
  name=${rest%:*}
  goal=${rest##*:}
  m=$(count "$matice" "$size\\n")
  r=$(count "$reference" "$size\\n")
  awk -v n="$name" -v m="$m" -v r="$r" -v g="$goal" \
    'BEGIN { printf "%-36s %12d %12d %7.3f %6.2f\n", n, m, r, m / r, g }'
done
