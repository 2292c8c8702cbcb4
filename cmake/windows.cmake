# The Windows programs, cross-compiled from the same source with MinGW-w64,
# each in a build of its own: x86_64, and i686, the 32-bit original target.
# Included by the top level whether the tests are on or not; the tests under
# Wine (tests/windows.cmake) use what this sets:
#   MATICE_WINDOWS_ARCHS           the architectures being built
#   MATICE_WINDOWS_<arch>          the path of that matice.exe
#   MATICE_WINDOWS_DIR_<arch>      its build directory
#   MATICE_OBJDUMP_<arch>          the objdump that reads it
#   MATICE_WINDOWS_MISSING         packages whose absence left a build out

include(ExternalProject)

find_program(MINGW_X86_64 x86_64-w64-mingw32-g++)
find_program(MINGW_I686 i686-w64-mingw32-g++)

set(MATICE_WINDOWS_ARCHS "")
set(MATICE_WINDOWS_MISSING "")

# A sub-build's own make takes part in this build's job limit.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(windows_build $(MAKE))
else()
  set(windows_build ${CMAKE_COMMAND} --build . --target)
endif()

function(add_windows_build arch compiler)
  get_filename_component(bin ${compiler} DIRECTORY)
  set(dir ${CMAKE_BINARY_DIR}/windows-${arch})
  # The product alone: matice.exe. Its build runs every time, and its own
  # build tool finds out what changed.
  ExternalProject_Add(matice_windows_${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-${arch}.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DMATICE_WERROR=${MATICE_WERROR}
      # Flags the caller set for this machine's compiler (CFLAGS, CXXFLAGS,
      # LDFLAGS) are not MinGW-w64's: its build starts from none.
      -DCMAKE_C_FLAGS=
      -DCMAKE_CXX_FLAGS=
      -DCMAKE_EXE_LINKER_FLAGS=
      -DCMAKE_RC_FLAGS=
      # The programs the tests under Wine run, only when they are on.
      -DBUILD_TESTING=${BUILD_TESTING}
    BUILD_COMMAND ${windows_build} matice
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${dir}/matice.exe)
  # The programs of the tests under Wine, built only for them: the target
  # matice_windows_<arch>-test-programs.
  if(BUILD_TESTING)
    ExternalProject_Add_Step(matice_windows_${arch} test-programs
      COMMAND ${windows_build} matice_test_programs
      WORKING_DIRECTORY ${dir}
      DEPENDEES build
      ALWAYS ON
      EXCLUDE_FROM_MAIN ON
      BYPRODUCTS ${dir}/out_of_memory_at_start.exe ${dir}/null_standard_input.exe
                 ${dir}/nowait_pipe.exe ${dir}/closed_pipe_input.exe ${dir}/message_pipe.exe
                 ${dir}/datagram_input.exe ${dir}/handle_kinds.exe ${dir}/scripted_calls.exe ${dir}/failure_context.exe
                 ${dir}/exit_code.exe)
    ExternalProject_Add_StepTargets(matice_windows_${arch} test-programs)
  endif()
  set(MATICE_WINDOWS_${arch} ${dir}/matice.exe PARENT_SCOPE)
  set(MATICE_WINDOWS_DIR_${arch} ${dir} PARENT_SCOPE)
  set(MATICE_OBJDUMP_${arch} ${bin}/${arch}-w64-mingw32-objdump PARENT_SCOPE)
endfunction()

# The Windows platform layer compiled alone, for each compiler found
# (target matice_windows_layer): the quick tests (make check) build it, so
# that a slip there shows without the Windows builds and Wine. Compiled with
# the warnings of those builds.
set(layer_source ${PROJECT_SOURCE_DIR}/src/platform/platform-win32.cc)
set(layer_flags -std=c++20 -O2 -Wall -Wextra -I${PROJECT_SOURCE_DIR}/src)
if(MATICE_WERROR)
  list(APPEND layer_flags -Werror)
endif()

foreach(arch x86_64 i686)
  string(TOUPPER ${arch} upper)
  if(MINGW_${upper})
    set(object ${CMAKE_BINARY_DIR}/windows-layer/platform-win32-${arch}.o)
    # The headers it reads are the compiler's to say (-MD), as for every
    # other object of the build.
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows-layer
      COMMAND ${MINGW_${upper}} ${layer_flags} -MD -MF ${object}.d -c ${layer_source}
              -o ${object}
      DEPENDS ${layer_source}
      DEPFILE ${object}.d
      COMMENT "Compiling the Windows platform layer for ${arch}"
      VERBATIM)
    add_custom_target(matice_windows_layer_${arch} DEPENDS ${object})
    add_dependencies(matice_windows_layer matice_windows_layer_${arch})
    add_windows_build(${arch} ${MINGW_${upper}})
    list(APPEND MATICE_WINDOWS_ARCHS ${arch})
  else()
    string(REPLACE "_" "-" package g++-mingw-w64-${arch})
    list(APPEND MATICE_WINDOWS_MISSING ${package})
  endif()
endforeach()
if(MATICE_WINDOWS_MISSING)
  list(JOIN MATICE_WINDOWS_MISSING " " packages)
  message(STATUS "Windows programs left out: no MinGW-w64 compiler (packages ${packages})")
endif()
