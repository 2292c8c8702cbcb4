// The program on a terminal: the prompt shows before anything is typed, and
// the run waits for one more line after the board.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "blackbox/program_runner.h"

namespace blackbox {
namespace {

// The terminal's side of a program running on a pseudo-terminal.
struct Terminal {
  int master = -1;
  pid_t child = -1;
  std::string seen;

  // Reads until `expected` has been seen, for at most a generous while: a
  // guard against a program that hangs, not a measure of speed.
  bool WaitFor(const std::string& expected) {
    for (int rounds = 0; rounds < 300 && seen.find(expected) == std::string::npos; ++rounds) {
      pollfd ready{master, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t count = read(master, buffer, sizeof buffer);
      if (count <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(count));
    }
    return seen.find(expected) != std::string::npos;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  bool Running() { return waitpid(child, nullptr, WNOHANG) == 0; }

  int ExitCode() {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

Terminal Start() {
  Terminal terminal;
  int slave = -1;
  termios settings{};
  cfmakeraw(&settings);
  settings.c_lflag |= ICANON;  // line mode, as a user types; no echo, bytes as written
  settings.c_cc[VMIN] = 1;
  if (openpty(&terminal.master, &slave, nullptr, &settings, nullptr) != 0) return terminal;
  terminal.child = fork();
  if (terminal.child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(slave);
    close(terminal.master);
    const char* program = ProgramPath().c_str();
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  return terminal;
}

TEST(Terminal, PromptShowsBeforeAnythingIsTypedAndTheRunWaitsForALine) {
  if (UnderWine()) GTEST_SKIP() << "Wine's console adds escape sequences on a terminal";
  Terminal terminal = Start();
  ASSERT_GT(terminal.child, 0);
  ASSERT_TRUE(terminal.WaitFor("Zadej rozmer matice: "));
  EXPECT_EQ(terminal.seen, "Zadej rozmer matice: ");

  terminal.Type("4\n");
  ASSERT_TRUE(terminal.WaitFor("Zadej rozmer matice: Zadej rozmer matice: "));
  terminal.Type("3\n");
  const std::string board = "Tisk matice\r\n  *     *\r\n     *   \r\n  *     *\r\n";
  ASSERT_TRUE(terminal.WaitFor(board));
  EXPECT_EQ(terminal.seen, "Zadej rozmer matice: Zadej rozmer matice: " + board);

  // The board is out; the run now waits for one more line.
  EXPECT_TRUE(terminal.Running());
  terminal.Type("anything\n");
  EXPECT_EQ(terminal.ExitCode(), 0);
  close(terminal.master);
}

}  // namespace
}  // namespace blackbox
