# Debian's architectures: each with its GNU triplet (that of Debian's cross
# compilers, g++-<triplet>), and the qemu-user emulator that runs its
# programs on another machine.
set(matice_architectures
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
