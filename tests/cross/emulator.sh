#!/bin/sh
# Prints the qemu-user emulator that cmake/architectures.cmake names for a
# Debian architecture.
#   emulator.sh ARCH
awk -v arch="$1" '$1 == arch && $3 ~ /^qemu-/ { sub(/\)$/, "", $3); print $3 }' \
  "$(dirname "$0")/../../cmake/architectures.cmake"
