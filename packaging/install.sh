#!/bin/sh
# Installs a build as make install does, and never replaces or changes a
# file that it did not write there itself: a file already at a path the
# install would write, which no earlier install of matice wrote or which has
# changed since, stops the install before anything is written, unless FORCE
# says to go on over it.
#
# The install keeps its record with what it installed, at
# PREFIX/share/matice/installed-files.txt (under DESTDIR, when one is given):
# each file's SHA-256 and its path under the prefix, and each folder that
# an install of matice made there. An install over an earlier one (an
# upgrade, from any build folder) reads that record, takes it over and adds
# to it; make uninstall reads it. NOTE, in the build folder, notes where the
# record is, so that make uninstall needs no PREFIX or DESTDIR of its own.
#   install.sh BUILD-DIR NOTE PREFIX DESTDIR FORCE
# PREFIX (empty for the build's own) and DESTDIR (empty for none) are taken
# literally. A value CMake would not take literally is refused, and so is a
# relative one. FORCE: empty, 0 or no, or anything else to go on.
set -eu
build=$1 note=$2 prefix=$3 destdir=$4 force=$5
here=${0%/*}
. "$here/record.sh"

refuse() {
  echo "make install: $1; nothing was installed" >&2
  exit 2
}
check() { # NAME VALUE
  case $2 in
    *'
'*) refuse "$1 holds a line end, which the record of installed files cannot hold" ;;
    *';'*) refuse "$1 holds ';', which CMake takes for a list separator" ;;
    *'\'*) refuse "$1 holds '\\', which CMake takes for a folder separator" ;;
    '' | /*) ;;
    *) refuse "$1 must be an absolute path, not $2" ;;
  esac
}
check PREFIX "$prefix"
check DESTDIR "$destdir"
case $force in '' | 0 | no) force= ;; esac
[ -n "$prefix" ] || prefix=$(build_prefix "$build")

# The install's own scratch folder: two installs from one build folder at
# once (a test beside another, a user beside a test) must not share a
# stage or a list.
work=$(mktemp -d "${TMPDIR:-/tmp}/matice-install.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

# Everything the install writes, learnt from an install into a stage of
# its own: the paths under the prefix. (Not from the build folder's
# install manifest, which every install from it writes.)
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
files=$work/files.txt
(cd -- "$stage" && find . ! -type d) | sort | while IFS= read -r installed; do
  installed=${installed#.}
  case $installed in
    "${prefix%/}"/*) printf '%s\n' "${installed#"${prefix%/}"/}" ;;
    *) refuse "the build installs $installed, outside the prefix $prefix" ;;
  esac
done >"$files"

root=$destdir$prefix
record=$root/$RECORD
earlier=
if [ -e "$record" ] || [ -L "$record" ]; then
  if [ -f "$record" ] && [ ! -L "$record" ] && valid_record "$record"; then
    earlier=$record
  elif [ -z "$force" ]; then
    refuse "$record is there, and is no record of an install of matice (make install FORCE=1 replaces it)"
  fi
fi

# The files already there that no install of matice wrote, or that have
# changed since one did.
conflicts=
while IFS= read -r path || [ -n "$path" ]; do
  file=$root/$path
  [ -e "$file" ] || [ -L "$file" ] || continue
  recorded=$( [ -n "$earlier" ] && recorded_sum "$earlier" "$path" || true)
  if [ -z "$recorded" ]; then
    why="no install of matice wrote it"
  elif [ -L "$file" ] || [ ! -f "$file" ]; then
    why="it is no longer the plain file an install of matice wrote"
  elif [ "$(sum_of "$file")" != "$recorded" ]; then
    why="it has changed since an install of matice wrote it"
  else
    continue
  fi
  conflicts="$conflicts
  $file: $why"
done <"$files"
if [ -n "$conflicts" ] && [ -z "$force" ]; then
  {
    echo "make install: these files are there already:$conflicts"
    echo "Nothing was installed. To install over them, replacing them, run make install again"
    echo "with FORCE=1 (and the same PREFIX and DESTDIR)."
  } >&2
  exit 2
fi

# The folders this install makes: those of its files (and of the record)
# that are not there yet, up to the prefix itself.
made=$work/folders.txt
: >"$made"
{ cat "$files"; echo "$RECORD"; } | while IFS= read -r path || [ -n "$path" ]; do
  folder=$path
  while :; do
    case $folder in */*) folder=${folder%/*} ;; *) folder=. ;; esac
    [ -e "$root/$folder" ] && break
    echo "$folder" >>"$made"
    [ "$folder" = . ] && break
  done
done

# Every file is written, also over one whose time lies within a second of
# the build's: CMake takes such a file for up to date and leaves it as it
# is, which would keep a program of an earlier build, or the user's own
# after FORCE=1, and record it as this install's.
export CMAKE_INSTALL_ALWAYS=1
if [ -n "$destdir" ]; then
  DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"
else
  cmake --install "$build" --prefix "$prefix"
fi

# The record: the files written now, those of an earlier install that are
# still there as it wrote them, and the folders installs of matice made
# that are still there. Written whole, then put in place.
mkdir -p -- "${record%/*}"
new=$record.new
: >"$new"
set --
while IFS= read -r path || [ -n "$path" ]; do set -- "$@" "$path"; done <"$files"
(cd -- "$root" && sha256sum -- "$@") | while IFS= read -r line; do
  echo "${line%% *} ${line#*  }" >>"$new"
done
if [ -n "$earlier" ]; then
  grep -E '^[0-9a-f]{64} ' "$earlier" | while IFS= read -r line; do
    path=${line#* }
    grep -qxF -- "$path" "$files" && continue
    [ -f "$root/$path" ] && [ ! -L "$root/$path" ] && [ "$(sum_of "$root/$path")" = "${line%% *}" ] &&
      echo "$line" >>"$new"
  done
  sed -n 's/^folder //p' "$earlier" >>"$made"
fi
# A folder before any that holds it: in reverse order, a path comes before
# every path that begins it.
sort -ru "$made" | while IFS= read -r folder; do
  [ -d "$root/$folder" ] && echo "folder $folder" >>"$new"
done
mv -- "$new" "$record"
printf '%s\n' "$record" >"$note"
