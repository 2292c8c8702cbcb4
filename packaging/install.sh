#!/bin/sh
# Installs a build as make install does, then writes the list that make
# uninstall reads: for each file installed, its SHA-256 and its path as it
# lies on disk, DESTDIR included and the symbolic links of its folders
# resolved.
#   install.sh BUILD-DIR LIST PREFIX DESTDIR
# PREFIX (empty for the build's own) and DESTDIR (empty for none) are taken
# literally. A value CMake would not take literally is refused, and so is a
# relative one.
set -eu
build=$1 list=$2 prefix=$3 destdir=$4

refuse() {
  echo "make install: $1; nothing was installed" >&2
  exit 2
}
check() { # NAME VALUE
  case $2 in
    *'
'*) refuse "$1 holds a line end, which the list of installed files cannot hold" ;;
    *';'*) refuse "$1 holds ';', which CMake takes for a list separator" ;;
    *'\'*) refuse "$1 holds '\\', which CMake takes for a folder separator" ;;
    '' | /*) ;;
    *) refuse "$1 must be an absolute path, not $2" ;;
  esac
}
check PREFIX "$prefix"
check DESTDIR "$destdir"

if [ -n "$prefix" ]; then
  DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"
else
  DESTDIR=$destdir cmake --install "$build"
fi

# CMake's own list names each file without DESTDIR.
: >"$list.new"
while IFS= read -r installed || [ -n "$installed" ]; do
  file=$destdir$installed
  folder=$(realpath -e -- "$(dirname -- "$file")")
  sum=$(sha256sum <"$file")
  echo "${sum%% *} $folder/$(basename -- "$file")" >>"$list.new"
done <"$build/install_manifest.txt"
mv -- "$list.new" "$list"
