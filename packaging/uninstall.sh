#!/bin/sh
# Removes what make install wrote, where it wrote it, as the list it left
# says (packaging/install.sh). A file is removed only while it is still the
# plain file installed, with the same content, in a folder reached by the
# same path; any other is kept, and named with the reason. The program's
# documentation folder goes too when that leaves it empty. The list goes
# once nothing it names is left; while something is, the exit status is 1.
#   uninstall.sh LIST
set -eu
list=$1
[ -f "$list" ] || { echo "nothing to uninstall: $list is missing (make install writes it)"; exit 1; }
if grep -qvE '^[0-9a-f]{64} /' "$list"; then
  echo "$list is not a list that make install wrote: nothing was removed" >&2
  exit 1
fi

kept=0
while IFS= read -r line || [ -n "$line" ]; do
  sum=${line%% *}
  file=${line#* }
  folder=$(dirname -- "$file")
  if [ ! -e "$file" ] && [ ! -L "$file" ]; then
    echo "already gone: $file"
    continue
  fi
  why=
  if [ "$(realpath -e -- "$folder" 2>/dev/null)" != "$folder" ]; then
    why="its folder is now reached through a symbolic link"
  elif [ -L "$file" ] || [ ! -f "$file" ]; then
    why="it is no longer the plain file installed"
  else
    now=$(sha256sum <"$file")
    [ "${now%% *}" = "$sum" ] || why="its content has changed since the install"
  fi
  if [ -n "$why" ]; then
    echo "kept $file: $why"
    kept=$((kept + 1))
    continue
  fi
  rm -f -- "$file"
  echo "removed $file"
done <"$list"

# The program's own documentation folder, once empty; never through a link.
grep -o ' /.*/doc/matice/' "$list" | sort -u | while IFS= read -r folder; do
  folder=${folder# }
  folder=${folder%/}
  if [ "$(realpath -e -- "$folder" 2>/dev/null)" = "$folder" ]; then
    rmdir -- "$folder" 2>/dev/null && echo "removed $folder/" || true
  fi
done

if [ "$kept" -gt 0 ]; then
  echo "$kept file(s) kept; $list stays, for make uninstall once they are dealt with"
  exit 1
fi
rm -f -- "$list"
