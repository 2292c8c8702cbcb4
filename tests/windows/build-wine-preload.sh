#!/bin/sh
# Builds the library that lets 32-bit Wine start where the kernel hands
# 32-bit programs to the qemu-i386 emulator. Wine's own preloader, which
# keeps the address space Wine needs free before anything else is loaded,
# does not work under the emulator; this library, preloaded into the 32-bit
# loader, reserves that space in its place (see wine-preload.c). 64-bit
# processes that inherit the setting find an empty twin under the same name.
#   build-wine-preload.sh C-COMPILER LINKER SOURCE OUTPUT-DIR
set -eu
cc=$1
ld=$2
source=$3
out=$4

# The 32-bit C library that Wine's 32-bit loader itself uses.
libc=
for dir in /lib/i386-linux-gnu /usr/lib/i386-linux-gnu /lib32 /usr/lib32; do
  if [ -f "$dir/libc.so.6" ]; then libc=$dir/libc.so.6; break; fi
done
[ -n "$libc" ] || { echo "no 32-bit C library (package libc6:i386, which wine32 brings)" >&2; exit 1; }

mkdir -p "$out/lib/i386-linux-gnu" "$out/lib/x86_64-linux-gnu"
"$cc" -m32 -O2 -fPIC -ffreestanding -c "$source" -o "$out/wine-preload.o"
"$ld" -m elf_i386 -shared -o "$out/lib/i386-linux-gnu/matice-wine-preload.so" "$out/wine-preload.o" "$libc"
"$cc" -shared -o "$out/lib/x86_64-linux-gnu/matice-wine-preload.so" -x c /dev/null
