#!/bin/sh
# make install and make uninstall as a user runs them, in a scratch folder:
# each takes PREFIX and DESTDIR literally; an install never replaces or
# changes a file that no install of matice wrote, or that has changed since
# one did, unless told FORCE=1; an install over an earlier one goes through,
# from any build folder; uninstalling removes only what the installs wrote,
# where they wrote it, and only the folders they made. Runs the Makefile's
# two recipes on a built tree, without configuring or building it again.
#   check-uninstall.sh SOURCE-DIR BUILD-DIR
set -u
source=$1
build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Where the build folder notes its last install; another note stands for
# another build folder.
note=$scratch/last-install.txt
make_install() { # [VARIABLE=VALUE...]
  make -s -C "$source" -o configure BUILD=: BUILD_DIR="$build" INSTALL_NOTE="$note" install \
    "$@" >"$scratch/install.log" 2>&1
}
make_uninstall() { # [VARIABLE=VALUE...]
  make -s -C "$source" BUILD_DIR="$build" INSTALL_NOTE="$note" uninstall \
    "$@" >"$scratch/uninstall.log" 2>&1
}
says() { # LOG TEXT
  grep -qF -- "$2" "$scratch/$1.log" || fail "make $1 did not say: $2 ($(cat "$scratch/$1.log"))"
}
files=bin/matice\ share/man/man1/matice.1.gz\ share/doc/matice/LICENSE\ share/doc/matice/runtime-licences.txt
record=share/matice/installed-files.txt
# What lies under a folder, files and folders, or "gone" when it is gone.
under() { # FOLDER
  if [ -e "$1" ]; then (cd "$1" && find . -mindepth 1 | sort | tr '\n' ' '); else echo gone; fi
}

# A staged install, then uninstall: the staged files and the folders the
# install made go, and the user's own file at the prefix itself stays.
mkdir -p "$scratch/real/bin"
echo mine >"$scratch/real/bin/matice"
make_install DESTDIR="$scratch/stage" PREFIX="$scratch/real" || fail "the staged install failed"
make_uninstall || fail "uninstalling the staged install failed: $(cat "$scratch/uninstall.log")"
[ "$(cat "$scratch/real/bin/matice")" = mine ] || fail "the user's file at the prefix was removed"
left=$(find "$scratch/stage" -type f)
[ -z "$left" ] || fail "left in the stage: $left"
[ "$(under "$scratch/stage$scratch/real")" = gone ] || fail "the staged prefix, which the install made, stayed"
[ ! -e "$note" ] || fail "the note of the install stayed after a whole uninstall"

# A prefix with a blank, a star, quotes and a dollar installs there and
# nowhere else; a DESTDIR with a blank and a word after it runs nothing.
odd="$scratch/my prefix*\$(shell touch $scratch/ran)'\"\`touch $scratch/ran\`"
make_install PREFIX="$odd" DESTDIR="$scratch/stage nice" ||
  fail "the odd prefix failed: $(cat "$scratch/install.log")"
for file in $files $record; do
  [ -f "$scratch/stage nice$odd/$file" ] || fail "not installed: $file under the odd prefix"
done
[ ! -e "$scratch/ran" ] || fail "a command in PREFIX ran"
[ ! -e "$scratch/stage/$odd" ] && [ ! -e "$odd" ] || fail "installed beside the literal place"
make_uninstall || fail "uninstalling the odd prefix failed"
left=$(find "$scratch/stage nice" -type f)
[ -z "$left" ] || fail "left after uninstall: $left"

# What CMake would not take literally is refused, and nothing is installed.
for refused in "$scratch/a;touch $scratch/ran" "relative/prefix" "$scratch/back\\slash"; do
  if make_install PREFIX="$refused"; then fail "PREFIX $refused was not refused"; fi
  says install "nothing was installed"
  [ ! -e "$scratch/ran" ] || fail "a command in PREFIX ran"
done

# A line end splits a command: make refuses it before any recipe runs, also
# told to ignore errors (-i), and from the environment too.
ended="$(printf '%s\ntouch %s #' "$scratch/ended" "$scratch/ran")"
for how in plain -i; do
  flags=
  [ "$how" = -i ] && flags=-i
  # shellcheck disable=SC2086: no flags, or one
  if make_install $flags PREFIX="$ended"; then fail "a line end in PREFIX was not refused ($how)"; fi
  says install "PREFIX holds a line end"
  if DESTDIR="$ended" make_install $flags PREFIX="$scratch/ended"; then
    fail "a line end in DESTDIR from the environment was not refused ($how)"
  fi
  says install "DESTDIR holds a line end"
done
[ ! -e "$scratch/ran" ] || fail "a command after a line end ran"
[ ! -e "$scratch/ended" ] || fail "something was installed under a PREFIX with a line end"

# The user's own program at the prefix: the install stops before it writes
# anything, names the file and says how to go on; the file keeps its
# content through that and an uninstall. FORCE=1 installs over it.
# The script's time is the program's own, to the second, as a file copied
# with its times can have: CMake alone would take it for up to date.
user=$scratch/user
mkdir -p "$user/bin"
echo 'my own script' >"$user/bin/matice"
touch -r "$build/matice" "$user/bin/matice"
if make_install PREFIX="$user"; then fail "the install replaced the user's own bin/matice"; fi
says install "$user/bin/matice: no install of matice wrote it"
says install "FORCE=1"
[ "$(under "$user")" = "./bin ./bin/matice " ] || fail "the stopped install wrote: $(under "$user")"
make_uninstall || true
[ "$(cat "$user/bin/matice")" = 'my own script' ] || fail "the user's own bin/matice lost its content"
make_install PREFIX="$user" FORCE=1 || fail "FORCE=1 did not install over the user's file"
cmp -s "$user/bin/matice" "$build/matice" || fail "FORCE=1 left the user's file in place"
make_uninstall || fail "uninstalling what FORCE=1 installed failed: $(cat "$scratch/uninstall.log")"
# The bin folder was there before: it stays.
[ "$(under "$user")" = "./bin " ] || fail "after uninstall, left or removed: $(under "$user")"

# A file the user changed since the install survives a reinstall.
prefix=$scratch/prefix
make_install PREFIX="$prefix" || fail "the install failed"
echo 'my notes' >>"$prefix/share/doc/matice/LICENSE"
if make_install PREFIX="$prefix"; then fail "the reinstall replaced the changed LICENSE"; fi
says install "$prefix/share/doc/matice/LICENSE: it has changed since an install of matice wrote it"
tail -n 1 "$prefix/share/doc/matice/LICENSE" | grep -qx 'my notes' || fail "the edit was lost"

# Only that file changed: uninstall keeps it, says so, ends with 1 and
# keeps the record for another go.
if make_uninstall; then fail "make uninstall succeeded with a file kept"; fi
says uninstall "kept $prefix/share/doc/matice/LICENSE: its content has changed since the install"
says uninstall "1 file(s) kept"
[ -f "$prefix/$record" ] || fail "the record went, with a file kept"
[ -f "$note" ] || fail "the note went, with a file kept"
rm "$prefix/share/doc/matice/LICENSE"
make_uninstall || fail "the second uninstall failed: $(cat "$scratch/uninstall.log")"
[ "$(under "$prefix")" = gone ] || fail "left after uninstall: $(under "$prefix")"

# An upgrade from a fresh build folder, which has no note of the first
# install, goes through with nothing asked; its uninstall then leaves
# nothing under the prefix, not even the folders the first install made.
make_install PREFIX="$prefix" || fail "the first install failed"
first=$(cat "$note")
note=$scratch/fresh-build-note.txt
make_install PREFIX="$prefix" || fail "the upgrade from a fresh build folder failed: $(cat "$scratch/install.log")"
make_uninstall || fail "uninstalling the upgrade failed: $(cat "$scratch/uninstall.log")"
[ "$(under "$prefix")" = gone ] || fail "left after uninstalling the upgrade: $(under "$prefix")"
[ ! -e "$first" ] || fail "the record stayed: $first"
note=$scratch/last-install.txt

# With no note at all, make uninstall finds the record by PREFIX.
make_install PREFIX="$prefix" || fail "the install failed"
rm "$note"
make_uninstall PREFIX="$prefix" || fail "make uninstall PREFIX=... failed: $(cat "$scratch/uninstall.log")"
[ "$(under "$prefix")" = gone ] || fail "left after make uninstall PREFIX=...: $(under "$prefix")"

# A folder that was there before the install stays after the uninstall, and
# so does a folder the install made that now holds a file of the user's.
mkdir -p "$prefix/share/doc/matice"
make_install PREFIX="$prefix" || fail "the install into a folder of the user's failed"
echo mine >"$prefix/share/man/man1/mine.1"
make_uninstall || fail "uninstalling failed: $(cat "$scratch/uninstall.log")"
[ "$(under "$prefix")" = "./share ./share/doc ./share/doc/matice ./share/man ./share/man/man1 ./share/man/man1/mine.1 " ] ||
  fail "after uninstall, left or removed: $(under "$prefix")"
rm -r "$prefix"

# Reached through a symbolic link, the prefix is where its files lie.
mkdir "$scratch/target"
ln -s "$scratch/target" "$scratch/link"
make_install PREFIX="$scratch/link/p" || fail "the install through a link failed"
make_uninstall || fail "uninstalling through a link failed: $(cat "$scratch/uninstall.log")"
[ "$(under "$scratch/target")" = "" ] || fail "left after uninstall through a link: $(under "$scratch/target")"
rm "$scratch/link"

# A stale record in the making, with junk in it, is no part of the next.
mkdir -p "$prefix/share/matice"
echo junk >"$prefix/$record.new"
make_install PREFIX="$prefix" || fail "the install over a stale record failed"
make_uninstall || fail "uninstalling failed after a stale record: $(cat "$scratch/uninstall.log")"
[ "$(under "$prefix")" = "./share ./share/matice " ] || fail "left or removed: $(under "$prefix")"
rm -r "$prefix"

# A record that names a file outside its prefix is no record of an install:
# nothing is removed.
make_install PREFIX="$prefix" || fail "the install failed"
echo outside >"$scratch/outside"
sum=$(sha256sum <"$scratch/outside")
echo "${sum%% *} ../outside" >>"$prefix/$record"
if make_uninstall; then fail "make uninstall took a record that names ../outside"; fi
says uninstall "is not a record that make install wrote"
[ -f "$scratch/outside" ] && [ -f "$prefix/bin/matice" ] || fail "something was removed"
rm -rf "$prefix" "$note"

# A file put in the place of one being removed, between its check and its
# removal, is never the one removed: sha256sum, as uninstall checks the
# program, puts a file of the user's at the program's place.
make_install PREFIX="$prefix" || fail "the install failed"
mkdir "$scratch/racing"
cat >"$scratch/racing/sha256sum" <<EOF
#!/bin/sh
/usr/bin/sha256sum "\$@"
if [ ! -e "$scratch/raced" ]; then
  touch "$scratch/raced"
  echo theirs >"$prefix/bin/matice.new" && mv "$prefix/bin/matice.new" "$prefix/bin/matice"
fi
EOF
chmod +x "$scratch/racing/sha256sum"
PATH=$scratch/racing:$PATH make_uninstall || true
[ "$(cat "$prefix/bin/matice" 2>/dev/null)" = theirs ] || fail "the file put in the program's place was removed"

# An install under the first prefix that the user then took apart: the
# changed program, the manual page made a link, and the documentation folder
# made a link to a folder of the user's own holding copies of its files. All
# of that is kept, and said.
rm -rf "$prefix" "$note"
make_install PREFIX="$prefix" || fail "the install failed"
echo mine >"$prefix/bin/matice"
mkdir "$scratch/mine"
cp "$prefix/share/man/man1/matice.1.gz" "$scratch/mine/"
ln -sf "$scratch/mine/matice.1.gz" "$prefix/share/man/man1/matice.1.gz"
cp "$prefix/share/doc/matice/"* "$scratch/mine/"
rm -r "$prefix/share/doc/matice"
ln -s "$scratch/mine" "$prefix/share/doc/matice"
if make_uninstall; then fail "make uninstall succeeded with files kept"; fi
says uninstall "kept $prefix/bin/matice: its content has changed since the install"
says uninstall "kept $prefix/share/man/man1/matice.1.gz: it is no longer the plain file installed"
says uninstall "kept $prefix/share/doc/matice/LICENSE: its folder is now reached through a symbolic link"
[ "$(cat "$prefix/bin/matice")" = mine ] || fail "the changed program was removed"
for file in matice.1.gz LICENSE runtime-licences.txt; do
  [ -f "$scratch/mine/$file" ] || fail "the user's $file was removed"
done
[ -f "$prefix/$record" ] || fail "the record went, with files kept"

# Installs from one build folder at once, each to a prefix of its own (a
# test beside another, a user beside a test), share no scratch file: each
# prefix gets every file and a record of its own, and its uninstall leaves
# nothing there.
for n in 1 2 3 4; do
  make -s -C "$source" -o configure BUILD=: BUILD_DIR="$build" INSTALL_NOTE="$scratch/note-$n" \
    install PREFIX="$scratch/at-once-$n" >"$scratch/at-once-$n.log" 2>&1 &
done
wait
for n in 1 2 3 4; do
  make -s -C "$source" BUILD_DIR="$build" INSTALL_NOTE="$scratch/note-$n" uninstall \
    >>"$scratch/at-once-$n.log" 2>&1 ||
    fail "installs at once: prefix $n: $(cat "$scratch/at-once-$n.log")"
  [ "$(under "$scratch/at-once-$n")" = gone ] ||
    fail "installs at once: left under prefix $n: $(under "$scratch/at-once-$n")"
done

[ "$failures" -eq 0 ] && echo "make install and make uninstall: every case as expected"
[ "$failures" -eq 0 ]
