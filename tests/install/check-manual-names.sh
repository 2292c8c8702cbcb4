#!/bin/sh
# The manual page names only files that lie where it says: each path of the
# documentation folder it names (share/doc/...) lies under the prefix it
# was installed with, or, named from the root (/usr/share/doc/...), under
# the root of the install. Prints what it named.
#   check-manual-names.sh ROOT PREFIX
#   (the page: ROOT/PREFIX/share/man/man1/matice.1.gz)
set -u
root=$1 prefix=$2
page=$root/$prefix/share/man/man1/matice.1.gz
[ -f "$page" ] || { echo "FAIL: no manual page at $page"; exit 1; }
status=0
named=$(gzip -dc "$page" | grep -oE '(/[A-Za-z0-9_.-]+)*/?share/doc/[A-Za-z0-9_./-]*[A-Za-z0-9_-]' |
        sort -u)
for path in $named; do
  case $path in
    /*) where=$root$path ;;
    *) where=$root/$prefix/$path ;;
  esac
  [ -f "$where" ] || { echo "FAIL: the manual page names $path, which the install lacks"; status=1; }
done
[ "$status" -eq 0 ] && echo "the manual page names:" ${named:-nothing}
exit $status
