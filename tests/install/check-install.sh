#!/bin/sh
# Installs the build into a scratch prefix and packages it, then checks that
# the installed program runs and that the .deb holds the program and its
# manual page.
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
test -f "$scratch/prefix/share/man/man1/matice.1"
out=$(printf '1\n' | "$scratch/prefix/bin/matice" | od -An -c | tr -s ' \n' ' ')
test "$out" = " Z a d e j r o z m e r m a t i c e : T i s k m a t i c e \r \n * \r \n " ||
  { echo "installed program printed: $out"; exit 1; }

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/*.deb)
dpkg -c "$deb" | grep -q '/usr/bin/matice$'
dpkg -c "$deb" | grep -q '/usr/share/man/man1/matice.1$'
echo "installed and packaged: $(basename "$deb")"
