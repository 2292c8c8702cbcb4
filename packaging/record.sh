# What install.sh and uninstall.sh share: where the record of an install
# lies, what a record may hold, and how a path and a file are read. Sourced.
#
# A record holds one line a file, its SHA-256 and its path under the prefix,
# and one line a folder an install of matice made, "folder" and its path
# under the prefix ("." for the prefix itself), each folder before any that
# holds it. A path never leaves the
# prefix: it is relative, and has no "..", no "." but the prefix's own, and
# no empty part.

# The record's place under the prefix.
RECORD=share/matice/installed-files.txt

# A line end, to take lists of lines apart in the shell.
NEWLINE='
'

# The prefix a build installs to when it is given none.
build_prefix() { # BUILD-DIR
  sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$1/CMakeCache.txt"
}

sum_of() { # FILE
  sum=$(sha256sum <"$1")
  printf '%s\n' "${sum%% *}"
}

# Whether every line of a record is one a record holds.
valid_record() { # RECORD
  awk '
    function inside(path, parts, count, i) {
      if (path == "" || path ~ /^\// || path ~ /\/$/) return 0
      count = split(path, parts, "/")
      for (i = 1; i <= count; ++i) if (parts[i] == "" || parts[i] == "." || parts[i] == "..") return 0
      return 1
    }
    # (No interval: not every awk takes {64}.)
    $1 ~ /^[0-9a-f]+$/ && length($1) == 64 && substr($0, 65, 1) == " " {
      if (!inside(substr($0, 66))) exit 1
      next
    }
    /^folder / { path = substr($0, 8); if (path != "." && !inside(path)) exit 1; next }
    { exit 1 }
  ' "$1"
}

# The SHA-256 a record gives a file, or nothing.
recorded_sum() { # RECORD PATH
  while IFS= read -r line; do
    case $line in
      folder\ *) ;;
      *) [ "${line#* }" = "$2" ] && { printf '%s\n' "${line%% *}"; return 0; } ;;
    esac
  done <"$1"
  return 0
}
