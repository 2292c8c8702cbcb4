#!/bin/sh
# make install and make uninstall as a user runs them, in a scratch folder:
# each works under PREFIX and DESTDIR as given, taken literally; an install
# never replaces or changes a file that no install of matice wrote, or that
# has changed since, unless told FORCE=1; an install over an earlier one
# goes through, from any build folder; uninstalling removes only what the
# installs wrote, where they wrote it, and only the folders they made; one
# of them works under a prefix at a time, and one cut short is finished by
# the next. Runs the Makefile's two recipes on a built tree, without
# configuring or building it again. With "staged", only the first case: one
# install and uninstall, which the build's list of its files must fit.
#   check-uninstall.sh SOURCE-DIR BUILD-DIR [staged]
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
# another build folder. Each run's own scratch files would go to TMPDIR.
note=$scratch/last-install.txt
mkdir "$scratch/tmp"
export TMPDIR="$scratch/tmp"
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
# What the build installs, as the build lists it.
files=$(cat "$build/installed-files.txt")
record=share/matice/installed-files.txt
# What lies under a folder, files and folders, or "gone" when it is gone.
under() { # FOLDER
  if [ -e "$1" ]; then (cd "$1" && find . -mindepth 1 | sort | tr '\n' ' '); else echo gone; fi
}
# Every file the build installs is under the prefix, with its record.
installed() { # PREFIX WHAT
  for file in $files $record; do
    [ -f "$1/$file" ] || fail "$2: not installed: $file"
  done
}
gone() { # FOLDER WHAT
  [ "$(under "$1")" = gone ] || fail "$2: left: $(under "$1")"
}

# A staged install, then uninstall: the staged files and the folders the
# install made go, DESTDIR itself among them, and the user's own file at
# the prefix itself stays.
mkdir -p "$scratch/real/bin"
echo mine >"$scratch/real/bin/matice"
make_install DESTDIR="$scratch/stage" PREFIX="$scratch/real" || fail "the staged install failed"
installed "$scratch/stage$scratch/real" "staged"
make_uninstall || fail "uninstalling the staged install failed: $(cat "$scratch/uninstall.log")"
[ "$(cat "$scratch/real/bin/matice")" = mine ] || fail "the user's file at the prefix was removed"
gone "$scratch/stage" "the stage, which the install made"
[ ! -e "$note" ] || fail "the note of the install stayed after a whole uninstall"
if [ "${3:-}" = staged ]; then
  [ "$failures" -eq 0 ] && echo "make install and make uninstall, staged: as expected"
  [ "$failures" -eq 0 ]
  exit
fi

# A prefix with a blank, a star, quotes, a dollar and brackets installs
# there and nowhere else; a DESTDIR with a blank and a word after it runs
# nothing.
odd="$scratch/my prefix*[1]\$(shell touch $scratch/ran)'\"\`touch $scratch/ran\`"
make_install PREFIX="$odd" DESTDIR="$scratch/stage nice" ||
  fail "the odd prefix failed: $(cat "$scratch/install.log")"
installed "$scratch/stage nice$odd" "the odd prefix"
[ ! -e "$scratch/ran" ] || fail "a command in PREFIX ran"
[ ! -e "$scratch/stage/$odd" ] && [ ! -e "$odd" ] || fail "installed beside the literal place"
make_uninstall || fail "uninstalling the odd prefix failed: $(cat "$scratch/uninstall.log")"
gone "$scratch/stage nice" "the odd prefix"

# "//", "/./", "x/.." and a trailing blank are part of the path, as CMake
# takes it; the folders the install made above the prefix go too.
make_install PREFIX="$scratch//up/./x/../a b " || fail "a PREFIX with // failed: $(cat "$scratch/install.log")"
installed "$scratch/up/a b " "the prefix with //"
make_uninstall || fail "uninstalling the prefix with // failed: $(cat "$scratch/uninstall.log")"
gone "$scratch/up" "above the prefix with //"

# What CMake or the record would not take literally is refused, and nothing
# is installed: a list separator, a relative path, a backslash, a carriage
# return or another control character, in either.
cr=$(printf '\r')
tab=$(printf '\t')
for refused in "$scratch/a;touch $scratch/ran" "relative/prefix" "$scratch/back\\slash" \
               "$scratch/cr$cr" "$scratch/tab${tab}x"; do
  if make_install PREFIX="$refused"; then fail "PREFIX $refused was not refused"; fi
  says install "nothing was installed"
  if make_install PREFIX="$scratch/p" DESTDIR="$refused"; then fail "DESTDIR $refused was not refused"; fi
  [ ! -e "$scratch/ran" ] || fail "a command in PREFIX ran"
  [ ! -e "$scratch/p" ] || fail "installed with DESTDIR $refused"
done

# A line end splits a command: make refuses it before any recipe runs, also
# told to ignore errors (-i), and from the environment too.
ended="$(printf '%s\ntouch %s #' "$scratch/ended" "$scratch/ran")"
for how in plain -i; do
  flags=
  [ "$how" = -i ] && flags=-i
  # shellcheck disable=SC2086 # no flags, or one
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
# content through that and an uninstall. FORCE=no and FORCE=0 are no FORCE;
# FORCE=1 installs over it. The script's time is the program's own, to the
# second, as a file copied with its times can have: CMake alone would take
# it for up to date.
user=$scratch/user
mkdir -p "$user/bin"
echo 'my own script' >"$user/bin/matice"
touch -r "$build/matice" "$user/bin/matice"
for no in "" no 0; do
  if make_install PREFIX="$user" FORCE=$no; then fail "FORCE=$no replaced the user's own bin/matice"; fi
  says install "$user/bin/matice: no install of matice wrote it"
  says install "FORCE=1"
  [ "$(under "$user")" = "./bin ./bin/matice " ] || fail "the stopped install wrote: $(under "$user")"
done
make_uninstall || true
[ "$(cat "$user/bin/matice")" = 'my own script' ] || fail "the user's own bin/matice lost its content"
make_install PREFIX="$user" FORCE=1 || fail "FORCE=1 did not install over the user's file"
cmp -s "$user/bin/matice" "$build/matice" || fail "FORCE=1 left the user's file in place"
make_uninstall || fail "uninstalling what FORCE=1 installed failed: $(cat "$scratch/uninstall.log")"
# The bin folder was there before: it stays.
[ "$(under "$user")" = "./bin " ] || fail "after uninstall, left or removed: $(under "$user")"

# Links of the user's at the program's place, one dangling, one to a copy
# of the program, and the user's own file where the record goes, are
# refused as well; FORCE=1 replaces a link, and writes nothing through it.
ln -s "$scratch/nowhere" "$user/bin/matice"
if make_install PREFIX="$user"; then fail "the user's dangling link was replaced"; fi
says install "$user/bin/matice: no install of matice wrote it"
cp "$build/matice" "$scratch/copy"
ln -sf "$scratch/copy" "$user/bin/matice"
if make_install PREFIX="$user"; then fail "the user's link to a copy was replaced"; fi
make_install PREFIX="$user" FORCE=1 || fail "FORCE=1 did not install over the user's link"
[ ! -L "$user/bin/matice" ] && cmp -s "$scratch/copy" "$build/matice" || fail "FORCE=1 wrote through the link"
make_uninstall || fail "uninstalling over the link failed: $(cat "$scratch/uninstall.log")"
mkdir -p "$user/share/matice"
echo 'my notes' >"$user/$record"
if make_install PREFIX="$user"; then fail "the user's own $record was replaced"; fi
says install "$user/$record: no install of matice wrote it"
[ "$(cat "$user/$record")" = 'my notes' ] || fail "the user's own $record lost its content"
rm -r "$user/share"

# A folder where the program goes stops the install, even with FORCE=1.
mkdir "$user/bin/matice"
if make_install PREFIX="$user" FORCE=1; then fail "FORCE=1 installed into a folder at bin/matice"; fi
says install "$user/bin/matice: a folder"
[ "$(under "$user")" = "./bin ./bin/matice " ] || fail "the stopped install wrote: $(under "$user")"
rm -r "$user"

# A file the user changed since the install survives a reinstall.
prefix=$scratch/prefix
make_install PREFIX="$prefix" || fail "the install failed"
echo 'my notes' >>"$prefix/share/doc/matice/LICENSE"
if make_install PREFIX="$prefix"; then fail "the reinstall replaced the changed LICENSE"; fi
says install "$prefix/share/doc/matice/LICENSE: it has changed since the install"
tail -n 1 "$prefix/share/doc/matice/LICENSE" | grep -qx 'my notes' || fail "the edit was lost"

# Only that file changed: uninstall keeps it, says so, ends with 1 and
# keeps the record for another go.
if make_uninstall; then fail "make uninstall succeeded with a file kept"; fi
says uninstall "kept $prefix/share/doc/matice/LICENSE: it has changed since the install"
says uninstall "1 file(s) kept"
[ -f "$prefix/$record" ] || fail "the record went, with a file kept"
[ -f "$note" ] || fail "the note went, with a file kept"
rm "$prefix/share/doc/matice/LICENSE"
make_uninstall || fail "the second uninstall failed: $(cat "$scratch/uninstall.log")"
gone "$prefix" "after the second uninstall"

# An upgrade from a fresh build folder, which has no note of the first
# install, goes through with nothing asked; its uninstall then leaves
# nothing under the prefix, not even the folders the first install made.
make_install PREFIX="$prefix" || fail "the first install failed"
note=$scratch/fresh-build-note.txt
make_install PREFIX="$prefix" || fail "the upgrade from a fresh build folder failed: $(cat "$scratch/install.log")"
[ "$(tail -n +2 "$prefix/$record" | cut -f 2 | sort | uniq -d)" = "" ] || fail "the upgrade's record names a path twice"
make_uninstall || fail "uninstalling the upgrade failed: $(cat "$scratch/uninstall.log")"
gone "$prefix" "after uninstalling the upgrade"
note=$scratch/last-install.txt

# With no note at all, make uninstall finds the record by PREFIX. Install
# to A, then to B, then uninstall A by its PREFIX: the note still names B.
make_install PREFIX="$prefix" || fail "the install failed"
make_install PREFIX="$scratch/b" || fail "the install to B failed"
make_uninstall PREFIX="$prefix" || fail "make uninstall PREFIX=... failed: $(cat "$scratch/uninstall.log")"
gone "$prefix" "after make uninstall PREFIX=..."
make_uninstall || fail "uninstalling B after A failed: $(cat "$scratch/uninstall.log")"
gone "$scratch/b" "after uninstalling B"

# A folder that was there before the install stays after the uninstall, and
# so does a folder the install made that now holds a file of the user's.
mkdir -p "$prefix/share/doc/matice"
make_install PREFIX="$prefix" || fail "the install into a folder of the user's failed"
echo mine >"$prefix/share/man/man1/mine.1"
make_uninstall || fail "uninstalling failed: $(cat "$scratch/uninstall.log")"
[ "$(under "$prefix")" = "./share ./share/doc ./share/doc/matice ./share/man ./share/man/man1 ./share/man/man1/mine.1 " ] ||
  fail "after uninstall, left or removed: $(under "$prefix")"
rm -r "$prefix"

# Reached through a symbolic link, the prefix is where its files lie; and
# installed through a link of the user's at bin, the program goes, and the
# link and the folder it leads to stay.
mkdir "$scratch/target" "$scratch/mybin"
ln -s "$scratch/target" "$scratch/link"
mkdir "$scratch/target/p"
ln -s "$scratch/mybin" "$scratch/target/p/bin"
make_install PREFIX="$scratch/link/p" || fail "the install through links failed"
[ -f "$scratch/mybin/matice" ] || fail "the program was not installed through the link at bin"
make_uninstall || fail "uninstalling through links failed: $(cat "$scratch/uninstall.log")"
[ "$(under "$scratch/target")" = "./p ./p/bin " ] && [ -L "$scratch/target/p/bin" ] &&
  [ "$(under "$scratch/mybin")" = "" ] || fail "left after uninstall through links: $(under "$scratch/target")"
rm -r "$scratch/link" "$scratch/target" "$scratch/mybin"

# Installed through a link of the user's at share, the files go where they
# were written, with the folders the install made there; the link and the
# folder it leads to stay.
mkdir -p "$prefix" "$scratch/myshare"
ln -s "$scratch/myshare" "$prefix/share"
make_install PREFIX="$prefix" || fail "the install through a link at share failed"
[ -f "$scratch/myshare/matice/installed-files.txt" ] || fail "the record is not where the link at share leads"
make_uninstall || fail "uninstalling through a link at share failed: $(cat "$scratch/uninstall.log")"
[ "$(under "$prefix")" = "./share " ] && [ -L "$prefix/share" ] &&
  [ "$(under "$scratch/myshare")" = "" ] || fail "left after uninstall through share: $(under "$scratch/myshare")"
rm -r "$prefix" "$scratch/myshare"

# A stale record in the making, with junk in it, is no part of the next; a
# link there is never written through, and the record is a file of its own.
mkdir -p "$prefix/share/matice"
echo junk >"$prefix/$record.new"
make_install PREFIX="$prefix" || fail "the install over a stale record failed"
echo theirs >"$scratch/theirs"
ln -s "$scratch/theirs" "$prefix/$record.new"
make_install PREFIX="$prefix" || fail "the install over a link at the new record failed"
[ "$(cat "$scratch/theirs")" = theirs ] && [ ! -L "$prefix/$record" ] ||
  fail "the record was written through a link"
make_uninstall || fail "uninstalling failed after a stale record: $(cat "$scratch/uninstall.log")"
[ "$(under "$prefix")" = "./share ./share/matice " ] || fail "left or removed: $(under "$prefix")"
rm -r "$prefix"

# A link at the record or at the lock is the user's: the install stops, with
# FORCE=1 too at the lock, and writes nothing through either.
make_install PREFIX="$prefix" || fail "the install failed"
mv "$prefix/$record" "$scratch/theirs"
ln -s "$scratch/theirs" "$prefix/$record"
if make_install PREFIX="$prefix"; then fail "the install took a link at the record for its own"; fi
says install "$prefix/$record: no install of matice wrote it"
rm "$prefix/$record"
ln -sf "$scratch/theirs" "$prefix/share/matice/installed-files.lock"
if make_install PREFIX="$prefix" FORCE=1; then fail "the install locked through a link"; fi
[ -s "$scratch/theirs" ] || fail "the install emptied the file that a link at its lock leads to"
rm -r "$prefix" "$note"

# A note of an install cut short under another prefix names no folder under
# this one: the user's folder here stays.
printf '%s\nshare\n' "$scratch/elsewhere" >"$note"
mkdir -p "$prefix/share"
make_install PREFIX="$prefix" || fail "the install after another prefix's note failed"
make_uninstall || fail "uninstalling after another prefix's note failed: $(cat "$scratch/uninstall.log")"
[ "$(under "$prefix")" = "./share " ] || fail "after another prefix's note, left or removed: $(under "$prefix")"
rm -r "$prefix"

# A record that names a file outside its prefix, or one in the record's own
# folder, which a link may lead out of the prefix, or that holds a sum cut
# short, is no record of an install: nothing is removed.
echo outside >"$scratch/outside"
sum=$(sha256sum <"$scratch/outside")
for line in "${sum%% *}	../outside	$scratch/outside" "abc123	bin/matice	$prefix/bin/matice" \
            "${sum%% *}	share/matice/outside	$scratch/outside"; do
  make_install PREFIX="$prefix" || fail "the install failed"
  if [ "${line#*share/matice/}" != "$line" ]; then
    mv "$prefix/share/matice" "$scratch/matice"
    ln -s "$scratch/matice" "$prefix/share/matice"
    ln "$scratch/outside" "$scratch/matice/outside"
  fi
  printf '%s\n' "$line" >>"$prefix/$record"
  if make_uninstall; then fail "make uninstall took a record line: $line"; fi
  says uninstall "is no record that make install wrote"
  [ -f "$scratch/outside" ] && [ -f "$prefix/bin/matice" ] || fail "something was removed"
  rm -rf "$prefix" "$note" "$scratch/matice"
done

# A link to a copy of the program put in the place of the one installed is
# no file an install wrote, though its content is the same; nor is a copy in
# a folder of the user's that a link put in the place of bin leads to.
make_install PREFIX="$prefix" || fail "the install failed"
cp "$prefix/bin/matice" "$scratch/copy"
ln -sf "$scratch/copy" "$prefix/bin/matice"
if make_install PREFIX="$prefix"; then fail "the reinstall replaced a link to a copy"; fi
says install "$prefix/bin/matice: it is no longer the plain file installed"
if make_uninstall; then fail "make uninstall took a link to a copy for the program"; fi
[ -L "$prefix/bin/matice" ] && [ -f "$scratch/copy" ] || fail "the link or its copy was removed"
mkdir "$scratch/mybin"
mv "$scratch/copy" "$scratch/mybin/matice"
rm -r "$prefix/bin"
ln -s "$scratch/mybin" "$prefix/bin"
if make_install PREFIX="$prefix"; then fail "the reinstall wrote over a copy in the user's folder"; fi
says install "$prefix/bin/matice: it is no longer where the install wrote it"
make_uninstall || true
[ -f "$scratch/mybin/matice" ] || fail "the copy in the user's folder was removed"
rm -rf "$prefix" "$note" "$scratch/mybin"

# A file that only an earlier install wrote stays in the record while it is
# as written, and goes from it once the user changed it: it is theirs then.
make_install PREFIX="$prefix" || fail "the install failed"
echo old >"$prefix/share/doc/matice/OLD"
sum=$(sha256sum <"$prefix/share/doc/matice/OLD")
printf '%s\tshare/doc/matice/OLD\t%s\n' "${sum%% *}" "$prefix/share/doc/matice/OLD" >>"$prefix/$record"
make_install PREFIX="$prefix" || fail "the upgrade failed"
grep -q 'share/doc/matice/OLD' "$prefix/$record" || fail "the earlier install's file left the record"
echo mine >"$prefix/share/doc/matice/OLD"
make_install PREFIX="$prefix" || fail "the upgrade after the change failed"
make_uninstall || fail "the changed earlier file was kept in the record: $(cat "$scratch/uninstall.log")"
[ "$(cat "$prefix/share/doc/matice/OLD")" = mine ] || fail "the user's changed file was removed"
rm -rf "$prefix"

# The user took the install apart: the program changed, the manual page made
# a link, and the documentation folder made a link to a folder of the
# user's own holding copies of its files. All of that is kept, and said.
make_install PREFIX="$prefix" || fail "the install failed"
echo mine >"$prefix/bin/matice"
mkdir "$scratch/mine"
cp "$prefix/share/man/man1/matice.1.gz" "$scratch/mine/"
ln -sf "$scratch/mine/matice.1.gz" "$prefix/share/man/man1/matice.1.gz"
cp "$prefix/share/doc/matice/"* "$scratch/mine/"
rm -r "$prefix/share/doc/matice"
ln -s "$scratch/mine" "$prefix/share/doc/matice"
if make_uninstall; then fail "make uninstall succeeded with files kept"; fi
says uninstall "kept $prefix/bin/matice: it has changed since the install"
says uninstall "kept $prefix/share/man/man1/matice.1.gz: it is no longer the plain file installed"
says uninstall "kept $prefix/share/doc/matice/LICENSE: it is no longer where the install wrote it"
[ "$(cat "$prefix/bin/matice")" = mine ] || fail "the changed program was removed"
for file in matice.1.gz LICENSE runtime-licences.txt; do
  [ -f "$scratch/mine/$file" ] || fail "the user's $file was removed"
done
[ -f "$prefix/$record" ] || fail "the record went, with files kept"
rm -rf "$prefix" "$scratch/mine" "$note"

# Links made at share after the install never lead the uninstall out of the
# prefix: to a folder elsewhere, the files there stay and the program,
# which is where it was written, goes; to another prefix's share, that
# prefix's record is none of this one's, and its files all stay; to a
# folder of the user's in place of share/doc, the user's empty folder there
# stays.
make_install PREFIX="$prefix" || fail "the install failed"
mv "$prefix/share" "$scratch/elsewhere"
ln -s "$scratch/elsewhere" "$prefix/share"
if make_uninstall; then fail "make uninstall succeeded with share moved"; fi
[ ! -e "$prefix/bin/matice" ] || fail "the program, where it was written, stayed"
[ "$(under "$scratch/elsewhere/doc/matice")" = "./LICENSE ./runtime-licences.txt " ] ||
  fail "removed through the link at share: $(under "$scratch/elsewhere/doc/matice")"
rm -rf "$prefix" "$scratch/elsewhere" "$note"
make_install PREFIX="$scratch/other" || fail "the other prefix's install failed"
mkdir "$prefix"
ln -s "$scratch/other/share" "$prefix/share"
if make_uninstall PREFIX="$prefix"; then fail "make uninstall took the other prefix's record"; fi
installed "$scratch/other" "the other prefix, after uninstalling one linked to it"
rm -rf "$prefix"
make_uninstall PREFIX="$scratch/other" || fail "the other prefix's uninstall failed"
make_install PREFIX="$prefix" || fail "the install failed"
mkdir -p "$scratch/mydoc/matice"
mv "$prefix/share/doc" "$scratch/doc"
ln -s "$scratch/mydoc" "$prefix/share/doc"
make_uninstall || true
[ -d "$scratch/mydoc/matice" ] || fail "the user's empty folder was removed through the link at share/doc"
rm -rf "$prefix" "$scratch/mydoc" "$scratch/doc" "$note"

# Installs from one build folder at once, each to a prefix of its own (a
# test beside another, a user beside a test), share no scratch file.
for n in 1 2 3 4; do
  make -s -C "$source" -o configure BUILD=: BUILD_DIR="$build" INSTALL_NOTE="$scratch/note-$n" \
    install PREFIX="$scratch/at-once-$n" >"$scratch/at-once-$n.log" 2>&1 &
done
wait
for n in 1 2 3 4; do
  make -s -C "$source" BUILD_DIR="$build" INSTALL_NOTE="$scratch/note-$n" uninstall \
    >>"$scratch/at-once-$n.log" 2>&1 ||
    fail "installs at once: prefix $n: $(cat "$scratch/at-once-$n.log")"
  gone "$scratch/at-once-$n" "installs at once, prefix $n"
done

[ "$(under "$TMPDIR")" = "" ] || fail "left in TMPDIR: $(under "$TMPDIR")"
[ "$failures" -eq 0 ] && echo "make install and make uninstall: every case as expected"
[ "$failures" -eq 0 ]
