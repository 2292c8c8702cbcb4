#!/bin/sh
# Installs the build into a scratch prefix and packages it, then checks that
# the installed program runs, that the .deb holds the program, its manual
# page and its copyright, and that it passes as a distribution's package.
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
test -f "$scratch/prefix/share/man/man1/matice.1.gz"
test -f "$scratch/prefix/share/doc/matice/copyright"
out=$(printf '1\n' | "$scratch/prefix/bin/matice" | od -An -c | tr -s ' \n' ' ')
test "$out" = " Z a d e j r o z m e r m a t i c e : T i s k m a t i c e \r \n * \r \n " ||
  { echo "installed program printed: $out"; exit 1; }

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/*.deb)
dpkg -c "$deb" | grep -q '/usr/bin/matice$'
dpkg -c "$deb" | grep -q '/usr/share/man/man1/matice.1.gz$'
dpkg -c "$deb" | grep -q '/usr/share/doc/matice/copyright$'
echo "installed and packaged: $(basename "$deb")"
# The build as it ships (not a sanitizer build): as a distribution's package.
if [ "${2:-}" = --as-shipped ]; then "$(dirname "$0")/../release/check-package.sh" "$deb"; fi
