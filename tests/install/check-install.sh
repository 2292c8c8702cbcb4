#!/bin/sh
# Installs the build into a scratch prefix and packages it, then checks that
# the installed program runs, that the .deb holds the program, its manual
# page and its copyright, that each manual page names only files that its
# install has, and that the .deb passes as a distribution's package.
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

top=$(dirname "$0")/../..
export MATICE_BUILD="$build" MATICE_NOTE="$scratch/note" MATICE_PREFIX="$scratch/prefix" \
  MATICE_DESTDIR= MATICE_FORCE=
cmake -P "$top/packaging/install.cmake" >/dev/null
# Under a prefix: the files the build lists (the program, its manual page and
# its licence, with the terms of the run-times it carries), and the record
# of the install with its lock; Debian's own files are the .deb's.
installed=$(cd "$scratch/prefix" && find . -type f | sort | tr '\n' ' ')
expected=$({ sed 's|^|./|' "$build/installed-files.txt"
             echo ./share/matice/installed-files.lock; echo ./share/matice/installed-files.txt; } |
           sort | tr '\n' ' ')
[ "$installed" = "$expected" ] || { echo "installed: $installed"; echo "expected:  $expected"; exit 1; }
grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$scratch/prefix/share/doc/matice/runtime-licences.txt"
"$top/tests/install/check-manual-names.sh" "$scratch/prefix" . || exit 1
out=$(printf '1\n' | "$scratch/prefix/bin/matice" | od -An -c | tr -s ' \n' ' ')
test "$out" = " Z a d e j r o z m e r m a t i c e : T i s k m a t i c e \r \n * \r \n " ||
  { echo "installed program printed: $out"; exit 1; }

# make uninstall removes every file it installed, and the folders it made,
# the prefix itself among them.
MATICE_PREFIX= cmake -P "$top/packaging/uninstall.cmake" >/dev/null
[ ! -e "$scratch/prefix" ] || { echo "left after uninstall: $(find "$scratch/prefix")"; exit 1; }

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/*.deb)
# Listed once, and read whole: grep -q would stop reading at its first
# match, and dpkg-deb report the broken pipe as an error.
contents=$(dpkg -c "$deb")
# The files the build lists, each under /usr, and nothing else but folders.
files=$(printf '%s\n' "$contents" | awk '$1 !~ /^d/ { print $NF }' | sort | tr '\n' ' ')
expected=$(sed 's|^|./usr/|' "$build/packaged-files.txt" | sort | tr '\n' ' ')
[ "$files" = "$expected" ] || { echo "the .deb holds: $files"; echo "the build lists: $expected"; exit 1; }
dpkg-deb -x "$deb" "$scratch/unpacked"
"$top/tests/install/check-manual-names.sh" "$scratch/unpacked" usr || exit 1
echo "installed and packaged: $(basename "$deb")"
# The build as it ships (not a sanitizer build): as a distribution's package.
if [ "${2:-}" = --as-shipped ]; then "$(dirname "$0")/../release/check-package.sh" "$deb"; fi
