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
  string(REPLACE "CMAKE_INSTALL_PREFIX:PATH=" "" PREFIX "${PREFIX}")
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

# What is at a place (a link, a folder, a file's SHA-256 or nothing), and
# its real path.
function(matice_there place there real)
  file(REAL_PATH "${place}" path)
  set(sum "")
  if(IS_SYMLINK "${place}")
    set(sum link)
  elseif(IS_DIRECTORY "${place}")
    set(sum folder)
  elseif(EXISTS "${place}")
    file(SHA256 "${place}" sum)
  endif()
  set(${there} "${sum}" PARENT_SCOPE)
  set(${real} "${path}" PARENT_SCOPE)
endfunction()

# Reads a record: `entries` the numbers of its lines, each with sum_N,
# path_N and real_N, and at_PATH the number of a path's line. It is `valid`,
# else read as empty, when it is one an install writes here: the prefix's
# real path first (not another prefix's, reached through a link; an aside is
# this prefix's by its name, the prefix perhaps gone already), then paths
# that stay under the prefix but for the folders above it, and no file in
# the record's own folder.
string(REPEAT "[0-9a-f]" 64 sha256)
set(matice_line "[^/.\t\n][^/\t\n]*(/[^/.\t\n][^/\t\n]*)*")
set(matice_line "^[^\n]*\n((folder\t(\\.\\.?(/\\.\\.)*|${matice_line})|(${sha256}|pending)\t${matice_line})\t(/[^\t\n]*|-)\n)*$")
macro(matice_read file)
  foreach(n IN LISTS entries)
    unset(at_${path_${n}})
  endforeach()
  set(entries "")
  file(READ "${file}" text)
  matice_there("${root}" _ _real)
  string(REGEX MATCH "^[^\n]*" _first "${text}")
  get_filename_component(_name "${file}" NAME)
  if((_first STREQUAL "prefix\t.\t${_real}" OR _first STREQUAL "prefix\t.\t-" OR
      _name STREQUAL aside) AND
     text MATCHES "${matice_line}" AND NOT text MATCHES "\n(${sha256}|pending)\tshare/matice/")
    while(text MATCHES "^([^\t\n]+)\t([^\t\n]+)\t([^\n]*)\n(.*)$")
      set(text "${CMAKE_MATCH_4}")
      list(LENGTH entries n)
      list(APPEND entries ${n})
      set(sum_${n} "${CMAKE_MATCH_1}")
      set(path_${n} "${CMAKE_MATCH_2}")
      set(real_${n} "${CMAKE_MATCH_3}")
      set(at_${CMAKE_MATCH_2} ${n})
    endwhile()
  endif()
  string(COMPARE NOTEQUAL "${entries}" "" valid)
endmacro()

# Why what line N of the record names is no longer as an install left it:
# "gone", or the reason to keep what is there; nothing when it is.
function(matice_why n why)
  get_filename_component(place "${root}/${path_${n}}" ABSOLUTE)
  matice_there("${place}" there real)
  set(${why} "" PARENT_SCOPE)
  if(there STREQUAL "")
    set(${why} gone PARENT_SCOPE)
  elseif(there MATCHES "^(link|folder)$" AND NOT there STREQUAL sum_${n})
    set(${why} "it is no longer the plain file installed" PARENT_SCOPE)
  elseif(NOT (real_${n} STREQUAL "-" OR real_${n} STREQUAL real))
    set(${why} "it is no longer where the install wrote it: a link on its way changed" PARENT_SCOPE)
  elseif(NOT (there STREQUAL sum_${n} OR sum_${n} STREQUAL "pending"))
    set(${why} "it has changed since the install" PARENT_SCOPE)
  endif()
endfunction()

# Takes a lock until the process ends; never through a link, which
# file(LOCK) would follow and empty.
macro(matice_lock file)
  if(IS_SYMLINK "${file}")
    matice_stop("${file} is a link: ${undone}")
  endif()
  file(LOCK "${file}" GUARD PROCESS RESULT_VARIABLE locked)
endmacro()

# Writes a file whole to a fresh name, then renames it: never through a name
# that was there.
function(matice_write file fresh text)
  file(REMOVE "${fresh}")
  file(WRITE "${fresh}" "${text}")
  file(RENAME "${fresh}" "${file}")
endfunction()
