#!/bin/sh
# Checks that a Windows executable imports system DLLs only, so that it runs
# alone with no MinGW DLL beside it.
set -eu
objdump=$1
exe=$2
imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "no imports found in $exe"; exit 1; }
status=0
for dll in $imports; do
  case $(printf '%s' "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll|msvcrt.dll|ntdll.dll|advapi32.dll|api-ms-win-*) echo "system: $dll" ;;
    *) echo "not a system DLL: $dll"; status=1 ;;
  esac
done
exit $status
