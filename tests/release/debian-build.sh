# Sourced by the checks that build the source as a Debian package. Needs
# $scratch, a scratch folder of the check's own, and sets $tree.
#
# debian_tree SOURCE-DIR: the source tree a Debian maintainer would package,
# from the files git tracks as they are in the working tree, with a debian/
# folder of the fewest lines: its rules are dh with the cmake build system
# and nothing else; its Build-Depends are the README's words to packagers,
# and its description the project's own package's.
debian_tree() {
  tree=$scratch/matice-1.0.0
  mkdir "$tree" || return 1
  (cd "$1" && git ls-files -z | xargs -0 tar -c -f - --no-recursion) | tar -x -C "$tree" ||
    return 1
  mkdir -p "$tree/debian/source"
  echo '3.0 (native)' >"$tree/debian/source/format"
  cp "$1/packaging/changelog" "$tree/debian/changelog"
  build_depends=$(sed -n '/^Build-Depends:/,/^```/p' "$1/README.md" | sed '$d')
  [ -n "$build_depends" ] || { echo "the README gives no Build-Depends"; return 1; }
  {
    cat <<'END'
Source: matice
Section: utils
Priority: optional
Maintainer: the matice developers <maintainers@users.noreply.example>
END
    printf '%s\n' "$build_depends"
    cat <<'END'
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: matice
Architecture: any
Depends: ${shlibs:Depends}, ${misc:Depends}
END
    sed -n '1s/^/Description: /p; 2,$s/^/ /p' "$1/packaging/description.txt"
  } >"$tree/debian/control"
  cat >"$tree/debian/copyright" <<'END'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: matice

Files: *
Copyright: 2026 the matice developers
License: Expat
END
  {
    echo
    echo "License: Expat"
    tail -n +5 "$1/LICENSE" | sed 's/^$/./; s/^/ /'
  } >>"$tree/debian/copyright"
  cat >"$tree/debian/rules" <<'END'
#!/usr/bin/make -f

%:
	dh $@ --buildsystem=cmake
END
  chmod +x "$tree/debian/rules"
}

# as_user COMMAND...: as a user who is not root, the one running this or
# nobody, with the scratch folder for a home.
as_user() {
  if [ "$(id -u)" = 0 ]; then
    chown -R nobody "$scratch"
    runuser -u nobody -- env HOME="$scratch" "$@"
  else
    env HOME="$scratch" "$@"
  fi
}

# debian_lint CHANGES: lintian -EvIL +pedantic on the upload CHANGES names,
# into $scratch/lintian.log; fails, printing them, where it finds an error
# or a warning.
debian_lint() {
  lintian -EvIL +pedantic "$1" >"$scratch/lintian.log" 2>&1
  ! grep -E '^[EW]: ' "$scratch/lintian.log"
}

# debian_build LOG "DPKG-BUILDPACKAGE WORDS" [DEB_BUILD_OPTIONS [VARIABLE=VALUE...]]:
# dpkg-buildpackage -us -uc with those words, as_user, into $scratch/LOG.
# The options come first in the log, as a build daemon's log gives them:
# blhc reads there how many jobs ran at once, and looks as far ahead of
# each "Building ..." line of a parallel build for its compile command
# (with none given, ten lines, fewer than a build of many jobs can put
# between them).
debian_build() {
  log=$1 words=$2
  options=${3:-}
  shift 2
  [ "$#" -gt 0 ] && shift
  echo "DEB_BUILD_OPTIONS=parallel=${JOBS:-2} $options" >"$scratch/$log"
  # shellcheck disable=SC2086: the words are words
  (cd "$tree" && as_user env DEB_BUILD_OPTIONS="parallel=${JOBS:-2} $options" "$@" \
     dpkg-buildpackage -us -uc $words) >>"$scratch/$log" 2>&1
}
