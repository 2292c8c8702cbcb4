# What install.cmake and uninstall.cmake share. Under a prefix, the record
# share/matice/installed-files.txt has a line for each thing that installs
# of matice wrote there, split by tabs: a file's SHA-256 ("pending" while it
# is written) or "folder" (one they made); its path under the prefix ("."
# the prefix, ".." each folder above it); its real path ("-" before it was
# there). The first line is "prefix", "." and the prefix's real path.
cmake_minimum_required(VERSION 3.25)
macro(matice_stop)  # the reason as the user reads it: a CMake error folds lines
  message(NOTICE "make ${action}: " ${ARGN})
  message(FATAL_ERROR "${undone}")
endmacro()
foreach(name BUILD NOTE PREFIX DESTDIR FORCE)
  set(${name} "$ENV{MATICE_${name}}")
endforeach()
if(PREFIX STREQUAL "")
  file(STRINGS "${BUILD}/CMakeCache.txt" PREFIX REGEX "^CMAKE_INSTALL_PREFIX:PATH=")
  string(SUBSTRING "${PREFIX}" 27 -1 PREFIX)
endif()
string(ASCII 1 first)
string(ASCII 31 last)
if("${DESTDIR}${PREFIX}" MATCHES "[${first}-${last};\\]|^[^/]" OR NOT PREFIX MATCHES "^/")
  matice_stop("DESTDIR and PREFIX must be absolute paths with no control character, semicolon "
              "or backslash, which CMake would not take literally: ${DESTDIR} ${PREFIX}: ${undone}")
endif()
# Where both lead, with "//", "/./" and "x/.." taken out as CMake takes them.
get_filename_component(root "${DESTDIR}${PREFIX}" ABSOLUTE)
set(record "${root}/share/matice/installed-files.txt")
set(lock "${root}/share/matice/installed-files.lock")
# The record's name while an uninstall removes the folders on its way: in
# the folder above them, hidden, by a hash of the prefix.
string(SHA256 aside "${root}")
string(SUBSTRING "${aside}" 0 16 aside)
set(aside ".matice-record-${aside}")

# What is at a place, as `there` (a link, a folder, a file's SHA-256 or
# nothing), and its `real` path.
macro(matice_there place)
  file(REAL_PATH "${place}" real)
  set(there "")
  if(IS_SYMLINK "${place}")
    set(there link)
  elseif(IS_DIRECTORY "${place}")
    set(there folder)
  elseif(EXISTS "${place}")
    file(SHA256 "${place}" there)
  endif()
endmacro()

# Reads a record into `entries`, its paths in order, each with sum_PATH and
# real_PATH; empty unless it is one an install writes here: the prefix's
# real path first (not another prefix's, reached through a link; an aside
# is this prefix's by its name, the prefix perhaps gone already), then paths
# that stay under the prefix but for the folders above it, none that a list
# would split, and no file in the record's own folder.
string(REPEAT "[0-9a-f]" 64 sha256)
set(matice_path "[^]/.;[\t\n][^]/;[\t\n]*(/[^]/.;[\t\n][^]/;[\t\n]*)*")
set(matice_line "(folder\t(\\.\\.?(/\\.\\.)*|${matice_path})|(${sha256}|pending)\t${matice_path})")
macro(matice_read file)
  file(READ "${file}" text)
  file(REAL_PATH "${root}" _real)
  string(REGEX MATCH "^[^\n]*" _first "${text}")
  get_filename_component(_name "${file}" NAME)
  set(entries "")
  if((_first STREQUAL "prefix\t.\t${_real}" OR _name STREQUAL aside) AND
     text MATCHES "^[^\n]*\n(${matice_line}\t(/[^\t\n]*|-)\n)*$" AND
     NOT text MATCHES "\n(${sha256}|pending)\tshare/matice/")
    string(REGEX REPLACE "^[^\n]*\n(.*)$" "\\1" text "${text}")
    while(text MATCHES "^([^\t]+)\t([^\t]+)\t([^\n]+)\n(.*)$")
      set(text "${CMAKE_MATCH_4}")
      list(APPEND entries "${CMAKE_MATCH_2}")
      set(sum_${CMAKE_MATCH_2} "${CMAKE_MATCH_1}")
      set(real_${CMAKE_MATCH_2} "${CMAKE_MATCH_3}")
    endwhile()
  endif()
endmacro()

# Why what the record says of PATH no longer holds: "gone", or the reason
# to keep what is there; nothing when it is as an install left it.
macro(matice_why path)
  get_filename_component(_place "${root}/${path}" ABSOLUTE)
  matice_there("${_place}")
  set(why "")
  if(there STREQUAL "")
    set(why gone)
  elseif(there MATCHES "^(link|folder)$" AND NOT there STREQUAL "${sum_${path}}")
    set(why "it is no longer the plain file installed")
  elseif(NOT ("${real_${path}}" STREQUAL "-" OR "${real_${path}}" STREQUAL real))
    set(why "it is no longer where the install wrote it: a link on its way changed")
  elseif(NOT (there STREQUAL "${sum_${path}}" OR "${sum_${path}}" STREQUAL "pending"))
    set(why "it has changed since the install")
  endif()
endmacro()

# Sorts a list of folders in the order they can go in: below the prefix
# the deepest first, then the prefix and each folder above it.
macro(matice_order list)
  set(_ups ${${list}})
  list(FILTER _ups INCLUDE REGEX "^\\.")
  list(FILTER ${list} EXCLUDE REGEX "^\\.")
  list(SORT ${list} ORDER DESCENDING)
  list(SORT _ups)
  list(APPEND ${list} ${_ups})
endmacro()

# Takes a lock until the process ends; never through a link, which
# file(LOCK) would follow and empty.
macro(matice_lock)
  if(IS_SYMLINK "${lock}")
    matice_stop("${lock} is a link: ${undone}")
  endif()
  file(LOCK "${lock}" GUARD PROCESS RESULT_VARIABLE locked)
endmacro()
