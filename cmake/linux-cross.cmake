# Cross-compiles the Linux program with Debian's cross compilers for one of
# Debian's architectures, named as Debian names it:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake -DMATICE_ARCH=arm64
# The compilers come from the packages g++-<triplet> (g++-aarch64-linux-gnu,
# and so on).
set(CMAKE_SYSTEM_NAME Linux)

set(MATICE_ARCH "" CACHE STRING "the Debian architecture to build for")
# The checks CMake compiles read this file too, some without the cache: the
# environment carries the architecture to them.
if(MATICE_ARCH)
  set(ENV{MATICE_ARCH} ${MATICE_ARCH})
else()
  set(MATICE_ARCH $ENV{MATICE_ARCH})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/architectures.cmake)
list(FIND matice_architectures "${MATICE_ARCH}" at)
if(at EQUAL -1 OR NOT MATICE_ARCH)
  message(FATAL_ERROR "MATICE_ARCH must name a Debian architecture: amd64 arm64 armel armhf "
                      "i386 mips64el mipsel ppc64el riscv64 s390x")
endif()
math(EXPR triplet_at "${at} + 1")
list(GET matice_architectures ${triplet_at} MATICE_TRIPLET)
# The processor as the GNU tools name it.
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${MATICE_TRIPLET})

set(CMAKE_C_COMPILER ${MATICE_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MATICE_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${MATICE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The tests run under qemu-user, which the build chooses as it does for any
# cross build (cmake/emulator.cmake).
