#!/bin/sh
# make install and make uninstall under one prefix at once, and cut short:
# pairs of installs at once each go through and leave a whole record; an
# install or an uninstall killed just before any one of its calls that
# change a file or a folder, and then run again, leaves nothing behind,
# hidden or not; and a file put in the program's place while an uninstall
# checks the program is never the one removed. The kills and the moment of
# the swap come from strace, so that each case is the same at every run.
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
# The prefix, two folders below one that is there: the record aside goes
# into that one, and nothing may stay there.
top=$scratch/top
prefix=$top/made/prefix
mkdir "$top"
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

# A file of someone else's put in the program's place while the uninstall
# checks the program it moved aside (the first rename waits for it): the
# program goes, theirs stays; and where the program had changed, it is put
# back only where its place is free, else kept aside, and said so.
for mine in "" changed; do
  run install
  [ -n "$mine" ] && echo mine >"$prefix/bin/matice"
  ( while [ ! -e "$prefix/bin/.matice.matice-removing" ]; do sleep 0.01; done
    echo theirs >"$prefix/bin/matice" ) &
  swapper=$!
  run uninstall -e trace=rename -e inject=rename:delay_exit=500000:when=1
  kill "$swapper" 2>/dev/null  # (when the uninstall moved nothing aside)
  wait
  [ "$(cat "$prefix/bin/matice")" = theirs ] || fail "${mine:-unchanged}: the file put in the program's place was removed"
  if [ -n "$mine" ]; then
    grep -qF "is kept as $prefix/bin/.matice.matice-removing, for its place is taken" "$scratch/uninstall.log" ||
      fail "the changed program was not kept aside: $(cat "$scratch/uninstall.log")"
    [ "$(cat "$prefix/bin/.matice.matice-removing")" = mine ] || fail "the changed program was lost"
  fi
  rm -rf "${top:?}"/* "$top"/.[!.]*
done

[ "$failures" -eq 0 ] && echo "installs at once, cut short, and raced: every case as expected"
[ "$failures" -eq 0 ]
