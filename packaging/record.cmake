# What install.cmake and uninstall.cmake share: the folder they work under,
# DESTDIR and PREFIX as given, its lock, and the record of what installs of
# matice wrote there. The record's lines hold four fields split by tabs:
# "file", its SHA-256 ("pending" while an install writes it), its path
# under the prefix and its real path then; "folder", "-", a folder an
# install made ("." the prefix, ".." each above it, or a path below) and its
# real path then; first of all "prefix", "-", "." and the prefix's real path.
cmake_minimum_required(VERSION 3.25)
# Stops with the reason as the user reads it (a CMake error folds its lines).
macro(matice_stop)
  message(NOTICE "make ${action}: " ${ARGN})
  message(FATAL_ERROR "${undone}")
endmacro()
foreach(name BUILD NOTE PREFIX DESTDIR FORCE)
  set(${name} "$ENV{MATICE_${name}}")
endforeach()
string(ASCII 1 first)
string(ASCII 31 last)
foreach(name PREFIX DESTDIR)  # what neither CMake nor the record takes literally
  if("${${name}}" MATCHES "[${first}-${last};\\]" OR NOT "${${name}}" MATCHES "^(/.*)?$")
    matice_stop("${name} must be an absolute path with no control character, semicolon or "
                "backslash, which CMake or the record would not take literally: "
                "${${name}}: ${undone}")
  endif()
endforeach()
if(PREFIX STREQUAL "")
  file(STRINGS "${BUILD}/CMakeCache.txt" PREFIX REGEX "^CMAKE_INSTALL_PREFIX:PATH=")
  string(REPLACE "CMAKE_INSTALL_PREFIX:PATH=" "" PREFIX "${PREFIX}")
endif()
cmake_path(NORMAL_PATH PREFIX)  # "//", "/./" and "x/.." go, as CMake's install takes them
string(REGEX REPLACE "(.)/$" "\\1" PREFIX "${PREFIX}")
set(root "${DESTDIR}${PREFIX}")
set(record "${root}/share/matice/installed-files.txt")
set(lock "${root}/share/matice/installed-files.lock")
set(entries 0)

# Holds the lock until the process ends; its file gone, an uninstall took
# everything away meanwhile.
macro(matice_lock)
  if(NOT IS_SYMLINK "${lock}")
    file(LOCK "${lock}" GUARD PROCESS)
  endif()
  if(IS_SYMLINK "${lock}" OR NOT EXISTS "${lock}")
    matice_stop("${lock} was taken away, or is a link: ${undone}")
  endif()
endmacro()

# Writes a file whole, first to a fresh name, never through one that was there.
function(matice_write file fresh text)
  file(REMOVE "${fresh}")
  file(WRITE "${fresh}" "${text}")
  file(RENAME "${fresh}" "${file}")
endfunction()

# The folder that a path in the record stands for, from the prefix's text.
function(matice_place path variable)
  set(place "${root}/${path}")
  if(path MATCHES "^\\.")
    set(place "${root}")
    string(REGEX MATCHALL "\\.\\." ups "${path}")
    foreach(up IN LISTS ups)
      cmake_path(GET place PARENT_PATH place)
    endforeach()
  endif()
  set(${variable} "${place}" PARENT_SCOPE)
endfunction()

# Reads the record into entries 1 to `entries`: kind_N, sum_N, path_N and
# real_N, with at_PATH the entry of a path. It is `valid` when each line is
# one an install writes for this prefix: its own real path first (not that
# of another reached through a link), and no path that leaves the prefix
# but the folders above it.
macro(matice_read)
  file(READ "${record}" _text)
  file(REAL_PATH "${root}" real_root)
  string(REGEX MATCH "^prefix\t" valid "${_text}")
  while(valid AND _text MATCHES "^([^\n]*)\n(.*)$")
    set(_text "${CMAKE_MATCH_2}")
    math(EXPR entries "${entries} + 1")
    set(valid FALSE)
    if(CMAKE_MATCH_1 MATCHES "^(prefix|file|folder)\t([0-9a-f]+|pending|-)\t([^\t]+)\t(/.*)$")
      set(_kind "${CMAKE_MATCH_1}")
      set(sum_${entries} "${CMAKE_MATCH_2}")
      set(path_${entries} "${CMAKE_MATCH_3}")
      set(real_${entries} "${CMAKE_MATCH_4}")
      set(kind_${entries} ${_kind})
      set(at_${CMAKE_MATCH_3} ${entries})
      string(LENGTH "${CMAKE_MATCH_2}" _length)
      string(REGEX MATCH "^[^/.][^/]*(/[^/.][^/]*)*$" _below "${CMAKE_MATCH_3}")
      string(REGEX MATCH "^\\.(\\.(/\\.\\.)*)?$" _above "${path_${entries}}")
      if(entries EQUAL 1)
        string(COMPARE EQUAL "${_kind}${path_1}${real_1}" "prefix.${real_root}" valid)
      elseif((_kind STREQUAL "file" AND NOT _below MATCHES "^(|share/matice/.*)$" AND
              (_length EQUAL 64 OR sum_${entries} STREQUAL "pending")) OR
             (_kind STREQUAL "folder" AND NOT "${_below}${_above}" STREQUAL ""))
        set(valid TRUE)
      endif()
    endif()
  endwhile()
endmacro()

# The path of the folder that holds a folder whose path the record gives.
macro(matice_up variable)
  if(${variable} MATCHES "^\\.")
    string(REGEX REPLACE "^\\./" "" ${variable} "${${variable}}/..")
  else()
    cmake_path(GET ${variable} PARENT_PATH ${variable})
    if(${variable} STREQUAL "")
      set(${variable} .)
    endif()
  endif()
endmacro()

# The record aside: a hidden name in the folder just above those that an
# install makes on the record's way, where it is written before they are
# made, and where an uninstall puts it before it removes them. An install or
# an uninstall cut short between leaves it there for the next: `found`, the
# one nearest the prefix, if any.
string(SHA256 aside "${root}")
string(SUBSTRING "${aside}" 0 16 aside)
set(aside ".matice-record-${aside}")
macro(matice_find_aside)
  set(found "")
  set(_up share)
  set(_at "")
  while(found STREQUAL "" AND NOT _at STREQUAL "/")
    matice_place("${_up}" _at)
    if(EXISTS "${_at}/${aside}" AND NOT IS_SYMLINK "${_at}/${aside}")
      set(found "${_at}/${aside}")
    endif()
    matice_up(_up)
  endwhile()
endmacro()

# Removes each of the folders once it is empty, where it is the one made
# (real_N its real path then, with at_PATH set); never what one holds.
function(matice_remove_folders)
  foreach(path IN LISTS ARGN)
    matice_place("${path}" folder)
    file(REAL_PATH "${folder}" real)
    if(IS_DIRECTORY "${folder}" AND (NOT DEFINED at_${path} OR real STREQUAL real_${at_${path}}))
      list(APPEND below "${path}")
    endif()
  endforeach()
  set(ups ${below})
  list(FILTER ups INCLUDE REGEX "^\\.")
  list(FILTER below EXCLUDE REGEX "^\\.")
  list(SORT below ORDER DESCENDING)  # each before the folder that holds it,
  list(SORT ups)                     # then the prefix, then those above it
  find_program(rmdir rmdir)
  if(below)
    execute_process(COMMAND ${rmdir} -- ${below} WORKING_DIRECTORY "${root}" ERROR_QUIET)
  endif()
  foreach(path IN LISTS ups)
    matice_place("${path}" folder)
    execute_process(COMMAND ${rmdir} -- "${folder}" ERROR_QUIET)
  endforeach()
endfunction()
