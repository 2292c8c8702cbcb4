#!/bin/sh
# Makes the private Wine prefix the Windows tests run in, once, and starts
# its wine server. The prefix's automatic debugger is switched off: otherwise
# Wine's last-chance filter starts a debugger for every failure the program
# reports.
set -eu
prefix=$1
wine=$2
export WINEPREFIX="$prefix" WINEDEBUG=-all

if [ ! -f "$prefix/.matice-ready" ]; then
  rm -rf "$prefix"
  mkdir -p "$prefix"
  # Without .NET and HTML engines: the program needs neither, and the prefix
  # must not ask to download them.
  WINEDLLOVERRIDES='mscoree=;mshtml=' "$wine" wineboot --init >/dev/null 2>&1
  key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
  "$wine" reg add "$key" /v Auto /t REG_SZ /d 0 /f >/dev/null 2>&1
  "$wine" reg add "$key" /v Debugger /t REG_SZ /d "" /f >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.matice-ready"
fi

# A server that outlives each test by a while spares every test the start of
# Wine's services. The tests' clean-up stops it; should they not get that
# far, it ends by itself a minute after its last client. One that is
# running already does as well.
wineserver -p60 </dev/null >/dev/null 2>&1 || true
