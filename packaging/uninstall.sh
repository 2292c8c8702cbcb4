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
here=${0%/*}
. "$here/record.sh"

if [ -n "$prefix$destdir" ]; then
  [ -n "$prefix" ] || prefix=$(build_prefix "$build" 2>/dev/null || true)
  [ -n "$prefix" ] || { echo "nothing to uninstall: give the PREFIX make install used"; exit 1; }
  record=$destdir$prefix/$RECORD
elif [ -f "$note" ]; then
  read -r record <"$note"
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
root=$(realpath -e -- "${record%/*}/../..")

kept=0
keep() { # FILE WHY
  echo "kept $1: $2"
  kept=$((kept + 1))
}
# Puts a moved file back where it was, unless something else is there now.
put_back() { # MOVED FILE WHY
  if [ -e "$2" ] || [ -L "$2" ] || ! mv -- "$1" "$2"; then
    keep "$2" "$3; it is kept as $1, for $2 is taken"
  else
    keep "$2" "$3"
  fi
}

# Each file is moved out of the way first, to a name of its own in its
# folder, and checked there: what is checked is what is removed. The plain
# files are checked together, with one sha256sum: their moved names, the
# sums recorded and their own names wait in a list, three lines each (no
# name holds a line end).
list=$(mktemp)
trap 'rm -f "$list"' EXIT
moves=0
asked= resolved=
while IFS= read -r line || [ -n "$line" ]; do
  case $line in folder\ *) continue ;; esac
  file=$root/${line#* }
  folder=${file%/*}
  # The folder's own path, asked once for the files of one folder in a row.
  if [ "$folder" != "$asked" ]; then
    asked=$folder
    resolved=$(realpath -e -- "$folder" 2>/dev/null || true)
  fi
  if [ ! -e "$file" ] && [ ! -L "$file" ]; then
    echo "already gone: $file"
  elif [ "$resolved" != "$folder" ]; then
    keep "$file" "its folder is now reached through a symbolic link"
  else
    moves=$((moves + 1))
    moved=$folder/.matice-uninstall-$$-$moves
    if ! mv -- "$file" "$moved" 2>/dev/null; then
      keep "$file" "it could not be moved out of the way to be checked"
    elif [ -L "$moved" ] || [ ! -f "$moved" ]; then
      put_back "$moved" "$file" "it is no longer the plain file installed"
    else
      printf '%s\n%s\n%s\n' "$moved" "${line%% *}" "$file" >>"$list"
    fi
  fi
done <"$record"

if [ -s "$list" ]; then
  set --
  while IFS= read -r moved && IFS= read -r sum && IFS= read -r file; do
    set -- "$@" "$moved"
  done <"$list"
  sums=$(sha256sum -- "$@" | cut -d' ' -f1)$NEWLINE
  set --
  while IFS= read -r moved && IFS= read -r sum && IFS= read -r file; do
    now=${sums%%"$NEWLINE"*}
    sums=${sums#*"$NEWLINE"}
    if [ "$now" = "$sum" ]; then
      set -- "$@" "$moved"
      echo "removed $file"
    else
      put_back "$moved" "$file" "its content has changed since the install"
    fi
  done <"$list"
  [ "$#" -eq 0 ] || rm -f -- "$@"
fi

# The folders installs of matice made, each before any that holds it, as
# the record gives them.
set --
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    'folder .') set -- "$@" "$root" ;;
    folder\ *) set -- "$@" "$root/${line#folder }" ;;
  esac
done <"$record"
if [ "$kept" -eq 0 ]; then
  rm -f -- "$record"
  if [ -f "$note" ] && read -r noted <"$note" && [ "$noted" = "$record" ]; then
    rm -f -- "$note"
  fi
fi
# Each once it is empty (rmdir takes them in order); never one reached
# through a symbolic link.
for folder; do
  shift
  if [ -d "$folder" ]; then set -- "$@" "$folder"; fi
done
if [ "$#" -gt 0 ]; then
  resolved=$(realpath -e -- "$@")$NEWLINE
  for folder; do
    shift
    [ "${resolved%%"$NEWLINE"*}" = "$folder" ] && set -- "$@" "$folder"
    resolved=${resolved#*"$NEWLINE"}
  done
  rmdir -- "$@" 2>/dev/null || true
  for folder; do
    if [ -d "$folder" ]; then echo "kept $folder/: it is not empty"; else echo "removed $folder/"; fi
  done
fi

if [ "$kept" -gt 0 ]; then
  echo "$kept file(s) kept; $record stays, for make uninstall once they are dealt with"
  exit 1
fi
