#!/bin/sh
# Makes the private Wine prefix the Windows tests run in (WINEPREFIX), once,
# and starts its wine server. The prefix's automatic debugger is switched
# off: otherwise Wine's last-chance filter starts a debugger for every
# failure the program reports.
#   make-wine-prefix.sh WINE64-LOADER [WINE32-LOADER]
set -eu
wine=$1
wine32=${2:-}
prefix=$WINEPREFIX
export WINEDEBUG=-all
# Without .NET and HTML engines: the program needs neither, and the prefix
# must not ask to download them.
export WINEDLLOVERRIDES='mscoree=;mshtml='

no_debugger() {
  "$wine" reg add "$1" /v Auto /t REG_SZ /d 0 /f >/dev/null 2>&1
  "$wine" reg add "$1" /v Debugger /t REG_SZ /d "" /f >/dev/null 2>&1
}

if [ ! -f "$prefix/.matice-ready" ]; then
  rm -rf "$prefix"
  mkdir -p "$prefix"
  "$wine" wineboot --init >/dev/null 2>&1
  no_debugger 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
  wineserver -w
  touch "$prefix/.matice-ready"
fi

# 32-bit programs: a prefix made before 32-bit Wine was installed has no
# 32-bit system files, and they read their debugger setting from a key of
# their own.
if [ -n "$wine32" ] && [ ! -f "$prefix/.matice-ready-32" ]; then
  if [ ! -f "$prefix/drive_c/windows/syswow64/kernel32.dll" ]; then
    "$wine" wineboot -u >/dev/null 2>&1
  fi
  no_debugger 'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug'
  wineserver -w
  touch "$prefix/.matice-ready-32"
fi

# A server that outlives each test spares every test the start of Wine's
# services. It must not end between two tests either: on a busy machine,
# and under the emulator, the next test's Wine may take long to reach it,
# and a server that ends as a client connects takes that client with it
# (Wine ends a process with SIGQUIT). The tests' clean-up stops it; should
# they not get that far, it ends by itself ten minutes after its last
# client. One that is running already, another run's, is left alone.
wineserver -p600 </dev/null >/dev/null 2>&1 || true

# The first start of each loader in the prefix does work of its own (the
# 32-bit one under the emulator most of all): done here, with no time limit,
# rather than in the first test.
"$wine" cmd /c exit >/dev/null 2>&1 || true
if [ -n "$wine32" ]; then "$wine32" cmd /c exit >/dev/null 2>&1 || true; fi
