#!/bin/sh
# Removes what installs of matice wrote, as their record says (see
# install.sh): the record under PREFIX (and DESTDIR) when either is given,
# otherwise the one that the build folder's NOTE names, which the last make
# install wrote. A file is removed only while it is still the plain file
# installed, with the same content, in a folder reached by the same path;
# any other is kept, and named with the reason. Each file is first moved to
# a name of its own in its folder and checked there, so that a file put in
# its place meanwhile is never the one removed. A folder goes only when an
# install of matice made it and it is empty. The record goes once nothing it
# names is left; while something is, the exit status is 1.
#   uninstall.sh BUILD-DIR NOTE PREFIX DESTDIR
set -eu
build=$1 note=$2 prefix=$3 destdir=$4
here=$(dirname -- "$0")
. "$here/record.sh"

if [ -n "$prefix$destdir" ]; then
  [ -n "$prefix" ] || prefix=$(build_prefix "$build" 2>/dev/null || true)
  [ -n "$prefix" ] || { echo "nothing to uninstall: give the PREFIX make install used"; exit 1; }
  record=$destdir$prefix/$RECORD
elif [ -f "$note" ]; then
  record=$(cat -- "$note")
else
  echo "nothing to uninstall: $note is missing (make install writes it); or give the PREFIX" \
       "(and DESTDIR) that make install used"
  exit 1
fi
[ -f "$record" ] || { echo "nothing to uninstall: there is no $record"; exit 1; }
if ! valid_record "$record"; then
  echo "$record is not a record that make install wrote: nothing was removed" >&2
  exit 1
fi
# The prefix, as the record lies in it, its links resolved.
root=$(realpath -e -- "$(dirname -- "$record")/../..")

kept=0
moves=0
while IFS= read -r line || [ -n "$line" ]; do
  case $line in folder\ *) continue ;; esac
  sum=${line%% *}
  path=${line#* }
  file=$root/$path
  folder=$(dirname -- "$file")
  if [ ! -e "$file" ] && [ ! -L "$file" ]; then
    echo "already gone: $file"
    continue
  fi
  why=
  if [ "$(realpath -e -- "$folder" 2>/dev/null)" != "$folder" ]; then
    why="its folder is now reached through a symbolic link"
  else
    # Moved out of the way first, then checked: what is checked is what is
    # removed.
    moves=$((moves + 1))
    moved=$folder/.matice-uninstall-$$-$moves
    if ! mv -- "$file" "$moved" 2>/dev/null; then
      why="it could not be moved out of the way to be checked"
    elif [ -L "$moved" ] || [ ! -f "$moved" ]; then
      why="it is no longer the plain file installed"
    elif [ "$(sum_of "$moved")" != "$sum" ]; then
      why="its content has changed since the install"
    else
      rm -f -- "$moved"
      echo "removed $file"
      continue
    fi
    # Back where it was, unless something else is there now.
    if [ -e "$moved" ] || [ -L "$moved" ]; then
      if [ -e "$file" ] || [ -L "$file" ] || ! mv -- "$moved" "$file"; then
        why="$why; it is kept as $moved, for $file is taken"
      fi
    fi
  fi
  echo "kept $file: $why"
  kept=$((kept + 1))
done <"$record"

# The folders installs of matice made, deepest first.
folders=$(sed -n 's/^folder //p' "$record" | awk -F/ '{ print NF " " $0 }' | sort -rn | cut -d' ' -f2-)
if [ "$kept" -eq 0 ]; then
  rm -f -- "$record"
  if [ -f "$note" ] && [ "$(cat -- "$note")" = "$record" ]; then rm -f -- "$note"; fi
fi
# Each once it is empty; never one reached through a symbolic link.
printf '%s\n' "$folders" | while IFS= read -r path; do
  [ -n "$path" ] || continue
  folder=$root/$path
  [ "$path" = . ] && folder=$root
  [ -d "$folder" ] && [ "$(realpath -e -- "$folder")" = "$folder" ] || continue
  if rmdir -- "$folder" 2>/dev/null; then echo "removed $folder/"; else echo "kept $folder/: it is not empty"; fi
done

if [ "$kept" -gt 0 ]; then
  echo "$kept file(s) kept; $record stays, for make uninstall once they are dealt with"
  exit 1
fi
