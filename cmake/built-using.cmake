# matice_built_using(VARIABLE): the source packages, with their versions,
# of the static libraries that the program links in (the C library, the C++
# run-time and GCC's support library), as Debian's Built-Using field lists
# them: "glibc (= 2.36-9), gcc-12 (= 12.2.0-14)". Asks the compiler where
# each library is and dpkg which package holds it. Empty where dpkg does not
# know them (not a Debian system, or a compiler of one's own).
function(matice_built_using variable)
  set(sources "")
  foreach(library libc.a libstdc++.a libgcc.a libgcc_eh.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    get_filename_component(path "${path}" REALPATH)
    execute_process(COMMAND dpkg-query -S "${path}"
      OUTPUT_VARIABLE owner RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT result EQUAL 0)
      continue()
    endif()
    # "libc6-dev:amd64: /usr/lib/x86_64-linux-gnu/libc.a"
    string(REGEX REPLACE ": /.*" "" package "${owner}")
    execute_process(COMMAND dpkg-query -W "-f=\${source:Package} (= \${source:Version})" ${package}
      OUTPUT_VARIABLE source RESULT_VARIABLE result ERROR_QUIET)
    if(result EQUAL 0 AND NOT source STREQUAL "")
      list(APPEND sources "${source}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sources)
  list(JOIN sources ", " field)
  if(field STREQUAL "")
    message(STATUS "Built-Using left out of the .deb: dpkg does not know the static libraries")
  endif()
  set(${variable} "${field}" PARENT_SCOPE)
endfunction()
