# The black-box tests of the Windows programs (cmake/windows.cmake builds
# them) under Wine: x86_64 by the 64-bit Wine loader, and i686, the 32-bit
# target, by 32-bit Wine, run by the kernel itself or, where it cannot, under
# the qemu-i386 emulator.

# The loaders themselves, not /usr/bin/wine: once 32-bit Wine is installed
# that starts every program through the 32-bit loader, which under the
# emulator takes a minute to hand a 64-bit program on.
find_program(WINE64_LOADER wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(WINE32_LOADER wine PATHS /usr/lib/wine NO_DEFAULT_PATH)

add_custom_target(matice_windows_tests ALL)
add_dependencies(matice_windows_tests matice_blackbox_tests)
set(windows_missing ${MATICE_WINDOWS_MISSING})
set(windows_not_run "")
foreach(arch x86_64 i686)
  set(have_${arch} FALSE)
  if(arch IN_LIST MATICE_WINDOWS_ARCHS)
    set(have_${arch} TRUE)
    add_test(NAME windows-${arch}.imports-system-dlls-only
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/check-imports.sh ${MATICE_OBJDUMP_${arch}}
              ${MATICE_WINDOWS_${arch}})
    add_test(NAME windows-${arch}.release-hardening
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release/check-pe.sh ${MATICE_OBJDUMP_${arch}}
              ${MATICE_WINDOWS_${arch}})
    set_tests_properties(windows-${arch}.imports-system-dlls-only windows-${arch}.release-hardening
                         PROPERTIES LABELS windows)
    # Built for the tests under Wine, by the whole build, not by make check.
    add_dependencies(matice_windows_tests matice_windows_${arch}
                     matice_windows_${arch}-test-programs)
  else()
    list(APPEND windows_not_run "the ${arch} Windows build and its tests under Wine")
  endif()
endforeach()

# 32-bit Wine runs where the kernel runs 32-bit programs, itself or through
# qemu-i386 (binfmt_misc); the Wine loader's own version answer tells.
set(wine32_runs FALSE)
if(have_i686 AND WINE32_LOADER)
  execute_process(COMMAND ${WINE32_LOADER} --version
    RESULT_VARIABLE wine32_result OUTPUT_QUIET ERROR_QUIET)
  if(wine32_result EQUAL 0)
    set(wine32_runs TRUE)
  endif()
endif()

if(WINE64_LOADER AND (have_x86_64 OR wine32_runs))
  set(prefix ${CMAKE_BINARY_DIR}/wine-prefix)
  # Wine reads file names as UTF-8 in this locale, whatever the caller's.
  # Its home is a folder of the build's, which the prefix's Desktop and
  # Documents lead to, and into which its menu builder, were it on, would
  # write menus and file types: the user's stays as it was. It goes without
  # .NET and HTML engines: the program needs neither, and the prefix must
  # not ask to download them.
  set(home ${CMAKE_BINARY_DIR}/wine-home)
  set(environment "WINEPREFIX='${prefix}' HOME='${home}' XDG_CONFIG_HOME='${home}/.config' \
XDG_DATA_HOME='${home}/.local/share' XDG_CACHE_HOME='${home}/.cache' WINEDEBUG=-all LC_ALL=C.UTF-8 \
WINEDLLOVERRIDES='mscoree=;mshtml=;winemenubuilder.exe=d'")
  if(wine32_runs)
    # The 32-bit loader finds no wine-preloader here; a small library in its
    # place reserves the address space Wine needs kept free. The emulator
    # hands it to the 32-bit loader alone; 64-bit processes that inherit the
    # setting find an empty twin under the same name.
    set(preload ${CMAKE_BINARY_DIR}/wine-preload)
    add_custom_command(
      OUTPUT ${preload}/lib/i386-linux-gnu/matice-wine-preload.so
             ${preload}/lib/x86_64-linux-gnu/matice-wine-preload.so
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/build-wine-preload.sh ${CMAKE_C_COMPILER}
              ${CMAKE_LINKER} ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-preload.c ${preload}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-preload.c
              ${CMAKE_CURRENT_SOURCE_DIR}/windows/build-wine-preload.sh
      VERBATIM)
    add_custom_target(matice_wine_preload ALL
      DEPENDS ${preload}/lib/i386-linux-gnu/matice-wine-preload.so)
    add_dependencies(matice_windows_tests matice_wine_preload)
    string(APPEND environment
      " QEMU_SET_ENV='LD_PRELOAD=${preload}/$LIB/matice-wine-preload.so'")
  endif()

  set(loaders "'${WINE64_LOADER}'")
  if(wine32_runs)
    string(APPEND loaders " '${WINE32_LOADER}'")
  endif()
  add_test(NAME windows.wine-prefix
    COMMAND sh -c "${environment} exec '${CMAKE_CURRENT_SOURCE_DIR}/windows/make-wine-prefix.sh' ${loaders}")
  # Clean-up, not a check: the server may have ended already.
  add_test(NAME windows.wine-server-stop
    COMMAND sh -c "WINEPREFIX='${prefix}' wineserver -k 2>/dev/null; exit 0")
  set_tests_properties(windows.wine-prefix PROPERTIES LABELS windows FIXTURES_SETUP wine)
  add_test(NAME windows.wine-prefix-asks-nothing
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/check-wine-prefix.sh ${prefix} ${home})
  set_tests_properties(windows.wine-prefix-asks-nothing
    PROPERTIES LABELS windows FIXTURES_REQUIRED wine)
  set_tests_properties(windows.wine-server-stop PROPERTIES LABELS windows FIXTURES_CLEANUP wine)

  # Every Windows program of the tests runs through exit_code.exe, which
  # hands on its exit code as Windows gives it: once a process has ended,
  # Wine gives its Unix side a second to go before it sends SIGKILL, and the
  # 32-bit program under the emulator, on a busy machine, can take longer
  # (four of 300 dialogues ended so, each with the right bytes and report).
  # The 64-bit harness, where there is one: it needs no emulator.
  if(have_x86_64)
    set(harness_loader ${WINE64_LOADER})
    set(harness ${MATICE_WINDOWS_DIR_x86_64}/exit_code.exe)
  endif()

  # Runs the black-box tests of one Windows build through its Wine loader,
  # in the private prefix, quiet but for the program's own output.
  function(add_wine_tests arch loader)
    set(launcher ${CMAKE_BINARY_DIR}/wine-run-${arch})
    if(NOT harness)
      set(harness_loader ${loader})
      set(harness ${MATICE_WINDOWS_DIR_${arch}}/exit_code.exe)
    endif()
    file(WRITE ${launcher} "#!/bin/sh
# Runs a Windows program under Wine in the tests' prefix, and ends with its
# exit code as Windows gives it, which exit_code.exe writes to a file.
# With standard error closed, the harness gets /dev/null for its own and
# gives the program none.
code=\$(mktemp) || exit 125
if [ -e /proc/self/fd/2 ]; then
  ${environment} '${harness_loader}' '${harness}' \"\$code\" \"\$@\"
else
  ${environment} '${harness_loader}' '${harness}' --no-standard-error \"\$code\" \"\$@\" 2>/dev/null
fi
status=\$?
[ -s \"\$code\" ] && status=\$((\$(cat \"\$code\") % 256))
rm -f \"\$code\"
exit \"\$status\"
")
    file(CHMOD ${launcher} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
    gtest_discover_tests(matice_blackbox_tests
      TEST_PREFIX "windows-${arch}."
      EXTRA_ARGS --program=${MATICE_WINDOWS_${arch}} --launcher=${launcher}
                 --objdump=${MATICE_OBJDUMP_${arch}}
                 --out-of-memory-at-start=${MATICE_WINDOWS_DIR_${arch}}/out_of_memory_at_start.exe
      DISCOVERY_TIMEOUT ${discovery_timeout}
      TEST_FILTER "-Linux*:*/Linux*"  # (tests/blackbox/main.cc says why)
      PROPERTIES LABELS windows FIXTURES_REQUIRED wine TIMEOUT 1800)
    set(through_file ${CMAKE_CURRENT_SOURCE_DIR}/windows/run-through-file.sh)
    add_test(NAME windows-${arch}.null-standard-input-is-no-handle
      COMMAND ${through_file} ${launcher} ${MATICE_WINDOWS_DIR_${arch}}/null_standard_input.exe
              ${MATICE_WINDOWS_${arch}})
    set_tests_properties(windows-${arch}.null-standard-input-is-no-handle
      PROPERTIES LABELS windows FIXTURES_REQUIRED wine)
    add_test(NAME windows-${arch}.input-from-a-closed-pipe-ends-normally
      COMMAND ${through_file} ${launcher} ${MATICE_WINDOWS_DIR_${arch}}/closed_pipe_input.exe
              ${MATICE_WINDOWS_${arch}})
    add_test(NAME windows-${arch}.input-in-messages-longer-than-a-read
      COMMAND ${through_file} ${launcher} ${MATICE_WINDOWS_DIR_${arch}}/message_pipe.exe
              ${MATICE_WINDOWS_${arch}})
    add_test(NAME windows-${arch}.datagrams-longer-than-a-read
      COMMAND ${through_file} ${launcher} ${MATICE_WINDOWS_DIR_${arch}}/datagram_input.exe
              ${MATICE_WINDOWS_${arch}})
    add_test(NAME windows-${arch}.kinds-of-handles
      COMMAND ${through_file} ${launcher} ${MATICE_WINDOWS_DIR_${arch}}/handle_kinds.exe)
    add_test(NAME windows-${arch}.scripted-reads-and-writes
      COMMAND ${through_file} ${launcher} ${MATICE_WINDOWS_DIR_${arch}}/scripted_calls.exe)
    set_tests_properties(windows-${arch}.input-from-a-closed-pipe-ends-normally
      windows-${arch}.input-in-messages-longer-than-a-read
      windows-${arch}.datagrams-longer-than-a-read windows-${arch}.kinds-of-handles
      windows-${arch}.scripted-reads-and-writes PROPERTIES LABELS windows FIXTURES_REQUIRED wine)
    add_test(NAME windows-${arch}.nowait-pipes-as-the-readme-says
      COMMAND ${through_file} ${launcher} ${MATICE_WINDOWS_DIR_${arch}}/nowait_pipe.exe
              ${MATICE_WINDOWS_${arch}})
    set_tests_properties(windows-${arch}.nowait-pipes-as-the-readme-says
      PROPERTIES LABELS windows FIXTURES_REQUIRED wine)
    # The Command Prompt sessions of the README and of the zip's README.txt.
    if(Python3_Interpreter_FOUND)
      add_test(NAME windows-${arch}.documents-sessions
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/docs/check_examples.py --windows
                ${MATICE_WINDOWS_${arch}} ${launcher} ${PROJECT_SOURCE_DIR}/README.md
                ${PROJECT_SOURCE_DIR}/packaging/README.txt)
      set_tests_properties(windows-${arch}.documents-sessions PROPERTIES LABELS windows FIXTURES_REQUIRED wine)
    endif()
    # The context a top-level filter is given is the failing routine's. A
    # 32-bit program has no unwind tables to find it by, and gives the
    # report's own context instead.
    if(arch STREQUAL x86_64)
      add_test(NAME windows-${arch}.filter-sees-the-failing-routine
        COMMAND ${through_file} --status 1 --says "the context is the failing routine's"
                ${launcher} ${MATICE_WINDOWS_DIR_${arch}}/failure_context.exe)
      set_tests_properties(windows-${arch}.filter-sees-the-failing-routine
        PROPERTIES LABELS windows FIXTURES_REQUIRED wine)
    endif()
  endfunction()
  if(have_x86_64)
    add_wine_tests(x86_64 ${WINE64_LOADER})
  endif()
  if(wine32_runs)
    add_wine_tests(i686 ${WINE32_LOADER})
  endif()
endif()

if(NOT WINE64_LOADER)
  list(APPEND windows_missing wine64)
  list(APPEND windows_not_run "the black-box tests of the Windows builds under Wine")
endif()
if(have_i686 AND NOT wine32_runs)
  set(why "")
  if(NOT WINE32_LOADER)
    list(APPEND windows_missing "wine32:i386 (after dpkg --add-architecture i386)" qemu-user)
  else()
    set(why " (the kernel does not run 32-bit programs: register qemu-i386 with binfmt_misc, as tests/windows/register-qemu-i386.sh does)")
  endif()
  list(APPEND windows_not_run "the black-box tests of the i686 Windows build under 32-bit Wine${why}")
endif()

if(windows_not_run)
  list(JOIN windows_missing " " packages)
  list(JOIN windows_not_run "; " tests)
  set(text "Not run: ${tests}.")
  if(packages)
    set(text "missing packages: ${packages}. ${text} Install them with apt-get (as .ci/run does) to run them.")
  endif()
  message(WARNING "${text}")
endif()
