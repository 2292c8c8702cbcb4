// Built as the tests are and run under a candidate emulator when the tests
// are built for another machine: it runs there only when the emulator does,
// and the target's C library and C++ run-time are found.
#include <string>

int main(int argc, char**) {
  const std::string text(static_cast<std::string::size_type>(argc) + 40, 'x');
  return text.size() == 41 ? 0 : 1;
}
