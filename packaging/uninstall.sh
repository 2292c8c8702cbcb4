#!/bin/sh
# Removes what make install installed: each file that the install's list
# names, then the program's documentation folder if that is left empty.
#   uninstall.sh INSTALLED-FILES-LIST
set -eu
list=$1
[ -f "$list" ] || { echo "nothing to uninstall: $list is missing (make install writes it)"; exit 1; }
while IFS= read -r file || [ -n "$file" ]; do
  if [ -e "$file" ] || [ -L "$file" ]; then rm -f -- "$file" && echo "removed $file"; fi
done <"$list"
grep '/doc/matice/' "$list" | while IFS= read -r file; do
  rmdir -- "$(dirname -- "$file")" 2>/dev/null || true
done
rm -f -- "$list"
