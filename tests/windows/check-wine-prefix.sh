#!/bin/sh
# The tests' Wine prefix asks nothing and starts no debugger when a program
# fails, in both registry views: under each AeDebug key, Auto is 1 and the
# Debugger empty (make-wine-prefix.sh says why). With no display, a prefix
# that asks would pass the tests all the same, until a desktop was there.
#   check-wine-prefix.sh PREFIX
set -u
registry=$1/system.reg
status=0
for key in 'Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\AeDebug' \
           'Software\\\\Wow6432Node\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\AeDebug'; do
  values=$(awk -v key="[$key]" 'index($0, key) == 1 { inside = 1; next }
                                 /^\[/ { inside = 0 }
                                 inside && /^"(Auto|Debugger)"=/ { print }' "$registry" | sort | tr '\n' ' ')
  if [ "$values" = '"Auto"="1" "Debugger"="" ' ]; then
    echo "ok: $key: $values"
  else
    echo "FAIL: $key: $values"
    status=1
  fi
done
exit $status
