#!/bin/sh
# Checks the .deb as a distribution would: lintian finds no error and no
# warning; then, where this runs as root and no matice package is installed,
# installs it, runs the installed program, finds its manual page with man,
# removes it, and checks that nothing of it is left.
#   check-package.sh PACKAGE.deb
set -eu
deb=$1
command -v lintian >/dev/null || { echo "FAIL: lintian is missing (package lintian)"; exit 1; }
if ! lintian --fail-on error,warning "$deb" >"$deb.lintian" 2>&1; then
  grep -v 'running with root privileges' "$deb.lintian"
  rm -f "$deb.lintian"
  echo "FAIL: lintian"
  exit 1
fi
rm -f "$deb.lintian"
echo "ok: lintian, no error or warning"

# The program carries the C library and GCC's run-time: Built-Using names
# the source packages of the libraries that were linked in.
built_using=$(dpkg-deb -f "$deb" Built-Using)
# A cross build's libraries come from Debian's cross-toolchain sources
# (cross-toolchain-base, or cross-toolchain-base-mipsen for MIPS, and the
# like).
case "$built_using" in
  *"glibc (= "* | *"cross-toolchain-base"*" (= "*) ;;
  *) echo "FAIL: Built-Using names no C library source: '$built_using'"; exit 1 ;;
esac
case "$built_using" in
  *"gcc-"[0-9]*" (= "*) ;;
  *) echo "FAIL: Built-Using names no GCC source: '$built_using'"; exit 1 ;;
esac
echo "ok: Built-Using: $built_using"

if [ "$(id -u)" != 0 ]; then echo "not installed: installing the package needs root"; exit 0; fi
arch=$(dpkg-deb -f "$deb" Architecture)
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  echo "not installed: the package is for $arch, this machine is $(dpkg --print-architecture)"
  exit 0
fi
if dpkg -s matice >/dev/null 2>&1; then
  echo "not installed: a matice package is installed already, and stays as it is"
  exit 0
fi
command -v man >/dev/null || { echo "FAIL: man is missing (package man-db)"; exit 1; }

files=$(dpkg -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
dpkg -i "$deb" >/dev/null
trap 'dpkg -r matice >/dev/null 2>&1 || true' EXIT
out=$(printf '1\n' | /usr/bin/matice | od -An -c | tr -s ' \n' ' ')
[ "$out" = " Z a d e j r o z m e r m a t i c e : T i s k m a t i c e \r \n * \r \n " ] ||
  { echo "FAIL: the installed program printed: $out"; exit 1; }
echo "ok: the installed matice prints a board"
[ "$(man -w matice)" = /usr/share/man/man1/matice.1.gz ] || { echo "FAIL: man -w matice: $(man -w matice)"; exit 1; }
man matice 2>/dev/null | grep -q 'Zadej rozmer matice' || { echo "FAIL: man matice shows no page"; exit 1; }
echo "ok: man matice finds the page"
dpkg -r matice >/dev/null
trap - EXIT
left=0
for file in $files; do
  if [ -e "$file" ]; then echo "FAIL: left behind: $file"; left=1; fi
done
dpkg -s matice >/dev/null 2>&1 && { echo "FAIL: still installed"; left=1; }
[ "$left" = 0 ] && echo "ok: removed, nothing left behind"
exit $left
