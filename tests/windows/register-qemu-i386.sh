#!/bin/sh
# Lets this kernel run 32-bit x86 programs, 32-bit Wine among them: where it
# does not run them itself, they are handed to the qemu-i386 emulator
# (package qemu-user) through binfmt_misc, which is mounted if need be.
# Needs root for that.
#   register-qemu-i386.sh 32-BIT-PROGRAM [ITS ARGUMENTS]
# The program (for instance /usr/lib/wine/wine --version) shows whether
# 32-bit programs run, before and after.
set -eu
[ "$#" -gt 0 ] || { echo "usage: $0 32-BIT-PROGRAM [ARGUMENTS]" >&2; exit 2; }
if "$@" >/dev/null 2>&1; then exit 0; fi

interpreter=/usr/bin/qemu-i386
dir=/proc/sys/fs/binfmt_misc
[ -x "$interpreter" ] || { echo "no $interpreter (package qemu-user)" >&2; exit 1; }
[ -f "$dir/register" ] || mount -t binfmt_misc binfmt_misc "$dir"
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
[ -e "$dir/matice-qemu-i386" ] ||
  printf ':matice-qemu-i386:M::%s:%s:%s:\n' "$magic" "$mask" "$interpreter" >"$dir/register"
"$@" >/dev/null 2>&1 || { echo "32-bit programs still do not run: $*" >&2; exit 1; }
