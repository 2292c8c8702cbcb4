#!/bin/sh
# make install and make uninstall as a user runs them, in a scratch folder:
# each takes PREFIX and DESTDIR literally, and uninstalling removes only
# what the install wrote, where it wrote it. Runs the Makefile's two
# recipes on a built tree, without configuring or building it again.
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
list=$scratch/installed-files.txt
make_install() { # [VARIABLE=VALUE...]
  make -s -C "$source" -o configure BUILD=: BUILD_DIR="$build" INSTALLED_LIST="$list" install \
    "$@" >"$scratch/install.log" 2>&1
}
make_uninstall() {
  make -s -C "$source" BUILD_DIR="$build" INSTALLED_LIST="$list" uninstall >"$scratch/uninstall.log" 2>&1
}
says() { # LOG TEXT
  grep -qF -- "$2" "$scratch/$1.log" || fail "make $1 did not say: $2 ($(cat "$scratch/$1.log"))"
}
files=bin/matice\ share/man/man1/matice.1.gz\ share/doc/matice/LICENSE

# A staged install, then uninstall: the staged files go, and the user's own
# file at the prefix itself stays.
mkdir -p "$scratch/real/bin"
echo mine >"$scratch/real/bin/matice"
make_install DESTDIR="$scratch/stage" PREFIX="$scratch/real" || fail "the staged install failed"
make_uninstall || fail "uninstalling the staged install failed: $(cat "$scratch/uninstall.log")"
[ "$(cat "$scratch/real/bin/matice")" = mine ] || fail "the user's file at the prefix was removed"
left=$(find "$scratch/stage" -type f)
[ -z "$left" ] || fail "left in the stage: $left"

# A prefix with a blank, a star, quotes and a dollar installs there and
# nowhere else; a DESTDIR with a blank and a word after it runs nothing.
odd="$scratch/my prefix*\$(shell touch $scratch/ran)'\"\`touch $scratch/ran\`"
make_install PREFIX="$odd" DESTDIR="$scratch/stage nice" || fail "the odd prefix failed: $(cat "$scratch/install.log")"
for file in $files; do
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

# After the install, the user changed a file, put a link in place of
# another, and made the documentation folder a link to a folder of their
# own that holds copies of its files: all of that is kept, and said.
prefix=$scratch/prefix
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
[ -f "$list" ] || fail "the list went, with files kept"

[ "$failures" -eq 0 ] && echo "make install and make uninstall: every case as expected"
[ "$failures" -eq 0 ]
