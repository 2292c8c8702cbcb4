#!/bin/sh
# make install and make uninstall under one prefix at once, and cut short:
# pairs of installs at once each go through and leave a whole record; an
# install or an uninstall killed just before any one of its calls that
# change a file or a folder, and then run again, leaves nothing behind,
# hidden or not. The kills come from strace, so that each case is the same
# at every run.
#   check-interrupted.sh SOURCE-DIR BUILD-DIR
set -u
source=$1
build=$2
if ! strace -qq -o /dev/null true 2>/dev/null; then
  echo "SKIPPED: strace cannot run here, and it makes the moments these cases need"
  exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# The prefix, two folders below one that is there, and reached through a
# link: the record aside goes into that one, and nothing may stay there.
top=$scratch/top
prefix=$scratch/link/made/prefix
mkdir "$top"
ln -s top "$scratch/link"
export MATICE_BUILD="$build" MATICE_NOTE="$scratch/note" MATICE_PREFIX="$prefix" \
  MATICE_DESTDIR= MATICE_FORCE=
run() { # RECIPE [STRACE OPTIONS...]: the recipe as make runs it
  script=$source/packaging/$1.cmake
  log=$scratch/$1.log
  shift
  if [ "$#" -eq 0 ]; then
    cmake -P "$script" >"$log" 2>&1
  else
    strace -qq -o /dev/null "$@" cmake -P "$script" >"$log" 2>&1
  fi
}
left() { (cd "$top" && find . -mindepth 1 | sort | tr '\n' ' '); }

# Two installs at once, ten times: each goes through, the record names every
# file, and the uninstall leaves nothing.
for pair in 1 2 3 4 5 6 7 8 9 10; do
  run install & first=$!
  cmake -P "$source/packaging/install.cmake" >"$scratch/second.log" 2>&1 & second=$!
  wait "$first" || fail "pair $pair: the first install failed: $(cat "$scratch/install.log")"
  wait "$second" || fail "pair $pair: the second install failed: $(cat "$scratch/second.log")"
  for file in $(cat "$build/installed-files.txt"); do
    grep -q "	$file	" "$prefix/share/matice/installed-files.txt" || fail "pair $pair: the record lacks $file"
  done
  run uninstall || fail "pair $pair: the uninstall failed: $(cat "$scratch/uninstall.log")"
  [ "$(left)" = "" ] || fail "pair $pair: left: $(left)"
done

# Killed before each of its calls that change a file or a folder, and run
# again: each call of each kind that a whole run makes (strace counts the
# calls of each kind on their own).
calls="rename link unlink mkdir rmdir write clone clone3 vfork fork"
for recipe in install uninstall; do
  [ "$recipe" = uninstall ] && run install
  strace -qq -o "$scratch/calls" -e trace="$(echo $calls | tr ' ' ,)" \
    cmake -P "$source/packaging/$recipe.cmake" >/dev/null 2>&1
  [ "$recipe" = install ] && run uninstall
  for kind in $calls; do
    count=$(grep -c "^$kind(" "$scratch/calls")
    call=1
    while [ "$call" -le "$count" ]; do
      [ "$recipe" = uninstall ] && run install
      run "$recipe" -e trace="$kind" -e inject="$kind:signal=KILL:when=$call"
      status=$?
      [ "$status" -eq 137 ] || fail "the $recipe was not killed before $kind $call (exit status $status)"
      # (Killed after its last change, an uninstall has left nothing to do.)
      run "$recipe" || grep -q "nothing to uninstall" "$scratch/$recipe.log" ||
        fail "the $recipe after one killed before $kind $call: $(cat "$scratch/$recipe.log")"
      if [ "$recipe" = install ]; then
        run uninstall || fail "the uninstall after an install killed before $kind $call: $(cat "$scratch/uninstall.log")"
      fi
      [ "$(left)" = "" ] || fail "a $recipe killed before $kind $call, and run again, left: $(left)"
      rm -rf "${top:?}"/* "$top"/.[!.]*
      call=$((call + 1))
    done
  done
done

# An install that waits for the lock while the tree is taken away (as a
# whole uninstall does) stops, and puts nothing back. The moment comes from
# /proc/locks, where the install shows as waiting for the lock.
run install
cat >"$scratch/hold.cmake" <<'EOF'
file(LOCK "$ENV{MATICE_LOCK}" GUARD PROCESS)
file(TOUCH "$ENV{MATICE_HELD}")
while(NOT EXISTS "$ENV{MATICE_GO}")
  execute_process(COMMAND sleep 0.05)
endwhile()
EOF
MATICE_LOCK=$prefix/share/matice/installed-files.lock MATICE_HELD=$scratch/held \
  MATICE_GO=$scratch/go cmake -P "$scratch/hold.cmake" & holder=$!
while kill -0 "$holder" 2>/dev/null && [ ! -e "$scratch/held" ]; do sleep 0.05; done
cmake -P "$source/packaging/install.cmake" >"$scratch/waiting.log" 2>&1 & installer=$!
while kill -0 "$installer" 2>/dev/null &&
      ! grep -q -- "-> POSIX  ADVISORY  WRITE $installer " /proc/locks; do sleep 0.05; done
rm -rf "${top:?}/made"
touch "$scratch/go"
wait "$holder"
if wait "$installer"; then fail "the install that waited went on, the tree taken away"; fi
grep -q "took .* away meanwhile" "$scratch/waiting.log" ||
  fail "the install that waited said: $(cat "$scratch/waiting.log")"
[ "$(left)" = "" ] || fail "the install that waited, the tree taken away, left: $(left)"

[ "$failures" -eq 0 ] && echo "installs at once, and cut short: every case as expected"
[ "$failures" -eq 0 ]
