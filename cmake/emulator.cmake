# The emulator that runs the tests of a Linux cross build here. The one the
# caller names (CMAKE_CROSSCOMPILING_EMULATOR) is the one used. Otherwise the
# build looks for qemu-user's emulator of the compiler's target (Debian's
# triplets, cmake/architectures.cmake), with the target's own C library and
# C++ run-time where those are installed (Debian's libc6:ARCH and
# libstdc++6:ARCH), or else the cross compiler's under /usr/<triplet>; never
# the cross compiler's loader with the target's installed C library, whose
# versions differ. It is taken when a program built as the tests are runs
# under it. Without one, MATICE_EMULATOR_MISSING says why.
set(MATICE_EMULATOR_MISSING "")
if(NOT CMAKE_CROSSCOMPILING OR WIN32 OR CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/architectures.cmake)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE triplet
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch OUTPUT_VARIABLE multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
list(FIND matice_architectures "${triplet}" at)
if(at EQUAL -1)
  set(MATICE_EMULATOR_MISSING "the compiler's target (${triplet}) is none of Debian's \
architectures, whose emulators the build knows; name one with CMAKE_CROSSCOMPILING_EMULATOR")
  return()
endif()
math(EXPR arch_at "${at} - 1")
math(EXPR qemu_at "${at} + 1")
list(GET matice_architectures ${arch_at} arch)
list(GET matice_architectures ${qemu_at} qemu)
find_program(MATICE_QEMU_${arch} ${qemu} DOC "qemu-user's emulator for ${arch}")
if(NOT MATICE_QEMU_${arch})
  set(MATICE_EMULATOR_MISSING "no ${qemu} (package qemu-user)")
  return()
endif()
if(multiarch AND (EXISTS /lib/${multiarch}/libc.so.6 OR EXISTS /usr/lib/${multiarch}/libc.so.6))
  set(root /)
  set(libraries "the target's libraries (packages libc6:${arch} and libstdc++6:${arch})")
else()
  set(root /usr/${triplet})
  set(libraries "the cross compiler's libraries (under /usr/${triplet})")
endif()
set(candidate ${MATICE_QEMU_${arch}} -L ${root})
function(matice_try_emulator)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${candidate})
  try_run(MATICE_EMULATOR_RAN MATICE_EMULATOR_BUILT ${CMAKE_BINARY_DIR}/CMakeFiles/emulator-probe
          ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/emulator-probe.cc
          CMAKE_FLAGS -DCMAKE_CXX_STANDARD=20)
endfunction()
matice_try_emulator()
if(MATICE_EMULATOR_BUILT AND MATICE_EMULATOR_RAN STREQUAL "0")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${candidate} CACHE STRING
      "The emulator that runs the target's programs here (chosen by the build)" FORCE)
  message(STATUS "The tests run under ${qemu} -L ${root}, with ${libraries}")
elseif(NOT MATICE_EMULATOR_BUILT)
  set(MATICE_EMULATOR_MISSING "a program built as the tests are did not build")
else()
  set(MATICE_EMULATOR_MISSING "a program built for ${arch} as the tests are did not run under \
${MATICE_QEMU_${arch}} -L ${root}, with ${libraries}")
endif()
