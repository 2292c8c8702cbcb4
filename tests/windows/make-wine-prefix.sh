#!/bin/sh
# Makes the private Wine prefix the Windows tests run in (WINEPREFIX), once,
# and starts its wine server. The prefix registers no debugger: otherwise
# Wine's last-chance filter starts one for every failure the program
# reports. It does not ask either (Auto is 1): asked, Wine shows a message
# box "Do you wish to debug it?" in every failing run, the program having
# user32 loaded by then (the stack protector's seeding loads it). A box
# needs the desktop, so the first failing run after each start of the
# server started explorer.exe, which took that run's standard error with it
# and held it open for minutes after the run had ended.
# The environment is the tests' own (tests/windows.cmake): WINEPREFIX, the
# home, WINEDEBUG and WINEDLLOVERRIDES.
#   make-wine-prefix.sh WINE64-LOADER [WINE32-LOADER]
set -eu
wine=$1
wine32=${2:-}
prefix=$WINEPREFIX

# Both views: 32-bit programs read their setting from a key of their own.
# After each wineboot, which sets Wine's own debugger again.
no_debugger() {
  for key in 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug'; do
    "$wine" reg add "$key" /v Auto /t REG_SZ /d 1 /f >/dev/null 2>&1
    "$wine" reg add "$key" /v Debugger /t REG_SZ /d "" /f >/dev/null 2>&1
  done
}

# (A prefix made before Auto was 1, with the menu builder, or with the
# user's home, has an older marker: made again, with the home the tests give
# it, the folder wine-home beside it, made afresh too; any other is kept.)
if [ ! -f "$prefix/.matice-ready-4" ]; then
  rm -rf "$prefix"
  if [ "$HOME" = "$(dirname "$prefix")/wine-home" ]; then rm -rf "$HOME"; fi
  mkdir -p "$prefix" "$HOME"
  "$wine" wineboot --init >/dev/null 2>&1
  no_debugger
  wineserver -w
  touch "$prefix/.matice-ready-4"
fi

# 32-bit programs: a prefix made before 32-bit Wine was installed has no
# 32-bit system files.
if [ -n "$wine32" ] && [ ! -f "$prefix/.matice-ready-32" ]; then
  if [ ! -f "$prefix/drive_c/windows/syswow64/kernel32.dll" ]; then
    "$wine" wineboot -u >/dev/null 2>&1
    no_debugger
    wineserver -w
  fi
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
