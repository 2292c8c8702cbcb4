// Runs the black-box tests against the program named on the command line:
//   matice_blackbox_tests --program=PATH [--launcher=PATH | --emulator=PATH]
//                         [--objdump=PATH] [--out-of-memory-at-start=PATH]
//                         [--sanitized] [gtest flags]
// With a launcher (Wine), the program runs under it; with an emulator
// (qemu-user), a Linux program of another architecture runs under that.
// The objdump is one that reads the program's executable format; the last
// program is the program's parts running out of memory before the run,
// built alike.
//
// A test whose suite's name begins with "Linux" means something only for
// the Linux program (its streams, calls, names and limits), and one whose
// suite or instantiation is "Unsanitized" only where the program is not
// built with the sanitizers: the build registers each only where it can
// run (TEST_FILTER in tests/CMakeLists.txt and tests/windows.cmake).

#include <gtest/gtest.h>

#include <string_view>

#include "blackbox/program_runner.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string program, launcher, objdump = "objdump", outOfMemory;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--program=")) program = argument.substr(10);
    if (argument.starts_with("--launcher=")) launcher = argument.substr(11);
    if (argument.starts_with("--emulator="))
      blackbox::SetEmulator(std::string(argument.substr(11)));
    if (argument.starts_with("--objdump=")) objdump = argument.substr(10);
    if (argument.starts_with("--out-of-memory-at-start=")) outOfMemory = argument.substr(25);
    if (argument == "--sanitized") blackbox::SetSanitized(true);
  }
  blackbox::SetProgram(program, launcher, objdump, outOfMemory);
  return RUN_ALL_TESTS();
}
