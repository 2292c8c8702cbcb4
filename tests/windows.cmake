# The Windows programs, cross-compiled from the same source with MinGW-w64:
# x86_64, whose black-box tests run under Wine, and i686, the 32-bit target,
# which is compiled and checked but cannot run on this kernel.

include(ExternalProject)

find_program(MINGW_X86_64 x86_64-w64-mingw32-g++)
find_program(MINGW_I686 i686-w64-mingw32-g++)
find_program(WINE_PROGRAM NAMES wine wine64 PATHS /usr/lib/wine)

set(windows_missing "")
set(windows_not_run "")

function(add_windows_build arch compiler)
  get_filename_component(bin ${compiler} DIRECTORY)
  set(dir ${CMAKE_BINARY_DIR}/windows-${arch})
  ExternalProject_Add(matice_windows_${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-${arch}.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DMATICE_WERROR=${MATICE_WERROR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${dir}/matice.exe)
  add_test(NAME windows-${arch}.imports-system-dlls-only
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/check-imports.sh ${bin}/${arch}-w64-mingw32-objdump
            ${dir}/matice.exe)
  set(MATICE_WINDOWS_${arch} ${dir}/matice.exe PARENT_SCOPE)
endfunction()

if(MINGW_X86_64)
  add_windows_build(x86_64 ${MINGW_X86_64})
else()
  list(APPEND windows_missing g++-mingw-w64-x86-64)
  list(APPEND windows_not_run "the x86_64 Windows build and its tests under Wine")
endif()
if(MINGW_I686)
  add_windows_build(i686 ${MINGW_I686})
else()
  list(APPEND windows_missing g++-mingw-w64-i686)
  list(APPEND windows_not_run "the i686 Windows build and its import check")
endif()

if(MINGW_X86_64 AND WINE_PROGRAM)
  set(prefix ${CMAKE_BINARY_DIR}/wine-prefix)
  add_test(NAME windows-x86_64.wine-prefix
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/make-wine-prefix.sh ${prefix} ${WINE_PROGRAM})
  # Clean-up, not a check: the server may have ended already.
  add_test(NAME windows-x86_64.wine-server-stop
    COMMAND sh -c "WINEPREFIX='${prefix}' wineserver -k 2>/dev/null; exit 0")
  set_tests_properties(windows-x86_64.wine-prefix PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(windows-x86_64.wine-server-stop PROPERTIES FIXTURES_CLEANUP wine)
  # Runs a Windows program in the private prefix, quiet but for its own output.
  set(launcher ${CMAKE_BINARY_DIR}/wine-run)
  file(WRITE ${launcher}
    "#!/bin/sh\nWINEPREFIX='${prefix}' WINEDEBUG=-all exec '${WINE_PROGRAM}' \"$@\"\n")
  file(CHMOD ${launcher} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
  gtest_discover_tests(matice_blackbox_tests
    TEST_PREFIX "windows-x86_64."
    EXTRA_ARGS --program=${MATICE_WINDOWS_x86_64} --launcher=${launcher}
    PROPERTIES FIXTURES_REQUIRED wine)
elseif(MINGW_X86_64)
  list(APPEND windows_missing wine64 wine)
  list(APPEND windows_not_run "the black-box tests of the x86_64 Windows build under Wine")
endif()

if(windows_missing)
  list(JOIN windows_missing " " packages)
  list(JOIN windows_not_run "; " tests)
  set(text "missing packages: ${packages}. Not run: ${tests}. Install them with apt-get (as .ci/run does) to run them.")
  message(WARNING "${text}")
  add_test(NAME windows.not-run COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED: ${text}")
  set_tests_properties(windows.not-run PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endif()
