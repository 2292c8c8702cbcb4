#!/bin/sh
# The tests' Wine prefix asks nothing and starts no debugger when a program
# fails, in both registry views: under each AeDebug key, Auto is 1 and the
# Debugger empty (make-wine-prefix.sh says why). With no display, a prefix
# that asks would pass the tests all the same, until a desktop was there.
# And Wine wrote nothing into the home it was given: with its menu builder
# on, making the prefix writes menus and file types there.
#   check-wine-prefix.sh PREFIX HOME
set -u
registry=$1/system.reg
home=$2
status=0
written=$(cd "$home" 2>/dev/null && find . -mindepth 1 | head -n 5 | tr '\n' ' ')
if [ ! -d "$home" ]; then
  echo "FAIL: no home $home: the prefix was made without it"
  status=1
elif [ -n "$written" ]; then
  echo "FAIL: Wine wrote into its home $home: $written"
  status=1
else
  echo "ok: Wine wrote nothing into its home"
fi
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
