#!/bin/sh
# Makes the private Wine prefix the Windows tests run in, once. Its automatic
# debugger is switched off: otherwise Wine's last-chance filter starts a
# debugger for every failure the program reports.
set -eu
prefix=$1
wine=$2
[ -f "$prefix/.matice-ready" ] && exit 0
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all
wineboot=$(dirname "$wine")/wineboot
"$wine" wineboot --init >/dev/null 2>&1 || "$wineboot" --init >/dev/null 2>&1
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
"$wine" reg add "$key" /v Auto /t REG_SZ /d 0 /f >/dev/null 2>&1
"$wine" reg add "$key" /v Debugger /t REG_SZ /d "" /f >/dev/null 2>&1
wineserver -w 2>/dev/null || true
touch "$prefix/.matice-ready"
