#!/bin/sh
# The documents' test fails where a document no longer holds: with one row
# of a board in the README's session changed, it must fail, and name the
# README.
#   check-wrong-document.sh PYTHON PROGRAM FACTS SOURCE-DIR
set -u
python=$1 program=$2 facts=$3 source=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/packaging"
cp "$source/README.md" "$source/doc/matice.1" "$scratch/"
cp "$source/packaging/README.txt" "$source/packaging/description.txt" "$scratch/packaging/"
# The first row of the first board the README shows, its middle cell made an asterisk.
sed -i '0,/^  \*     \*/s//  *  *  */' "$scratch/README.md"
if cmp -s "$source/README.md" "$scratch/README.md"; then
  echo "FAIL: no board row to change in the README"
  exit 1
fi
"$python" "$(dirname "$0")/check_examples.py" "$program" "$facts" "$scratch/README.md" \
  "$scratch/matice.1" "$scratch/packaging/README.txt" >"$scratch/log" 2>&1
status=$?
if [ "$status" -ne 1 ] || ! grep -q "^FAIL: $scratch/README.md" "$scratch/log"; then
  cat "$scratch/log"
  echo "FAIL: the documents' test ended with $status on a wrong README, and did not name it"
  exit 1
fi
echo "the documents' test: fails on a wrong README, and names it"
