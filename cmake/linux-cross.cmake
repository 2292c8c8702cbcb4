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
# Each architecture: its GNU triplet, and the qemu-user emulator that runs
# its programs here.
set(matice_targets
  amd64 x86_64-linux-gnu qemu-x86_64
  arm64 aarch64-linux-gnu qemu-aarch64
  armel arm-linux-gnueabi qemu-arm
  armhf arm-linux-gnueabihf qemu-arm
  i386 i686-linux-gnu qemu-i386
  mips64el mips64el-linux-gnuabi64 qemu-mips64el
  mipsel mipsel-linux-gnu qemu-mipsel
  ppc64el powerpc64le-linux-gnu qemu-ppc64le
  riscv64 riscv64-linux-gnu qemu-riscv64
  s390x s390x-linux-gnu qemu-s390x)
list(FIND matice_targets "${MATICE_ARCH}" at)
if(at EQUAL -1 OR NOT MATICE_ARCH)
  message(FATAL_ERROR "MATICE_ARCH must name a Debian architecture: amd64 arm64 armel armhf "
                      "i386 mips64el mipsel ppc64el riscv64 s390x")
endif()
math(EXPR triplet_at "${at} + 1")
math(EXPR emulator_at "${at} + 2")
list(GET matice_targets ${triplet_at} MATICE_TRIPLET)
list(GET matice_targets ${emulator_at} matice_emulator)
# The processor as the GNU tools name it.
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${MATICE_TRIPLET})

set(CMAKE_C_COMPILER ${MATICE_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MATICE_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${MATICE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The emulator that runs this architecture's programs here (qemu-user), with
# the cross compiler's C library for the programs linked dynamically (the
# unit tests).
set(CMAKE_CROSSCOMPILING_EMULATOR ${matice_emulator} -L /usr/${MATICE_TRIPLET})
