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

#include <regex>
#include <string>

#include "blackbox/program_runner.h"
#include "printed_board.h"

namespace blackbox {
namespace {

// The terminal's side of a program running on a pseudo-terminal.
struct Terminal {
  int master = -1;
  pid_t child = -1;
  std::string seen;

  // Reads until `expected` has been seen, for at most a generous while: a
  // guard against a program that hangs, not a measure of speed. A failure
  // says what the terminal showed.
  testing::AssertionResult WaitFor(const std::string& expected,
                                   std::string (*shown)(const std::string&)) {
    bool ended = false;
    for (int rounds = 0; rounds < 300 && shown(seen).find(expected) == std::string::npos;
         ++rounds) {
      pollfd ready{master, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t count = read(master, buffer, sizeof buffer);
      if (count <= 0) {
        ended = true;
        break;
      }
      seen.append(buffer, static_cast<std::size_t>(count));
    }
    if (shown(seen).find(expected) != std::string::npos) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << (ended ? "the program closed the terminal" : "30 s passed") << " before it showed "
           << testing::PrintToString(expected) << "; it showed "
           << testing::PrintToString(shown(seen));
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
    if (UnderWine() || UnderEmulator()) {
      const char* launcher = UnderWine() ? LauncherPath().c_str() : EmulatorPath().c_str();
      execlp(launcher, launcher, program, static_cast<char*>(nullptr));
    } else {
      execl(program, program, static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  close(slave);
  return terminal;
}

// What the terminal shows of what the program wrote. Natively that is the
// bytes themselves. Under Wine a console stands between the program and the
// terminal and draws the screen its own way: it hides and shows the cursor
// around every update, draws blanks at the end of what it writes as "erase,
// then move right", ends lines as the terminal does (CR, then CR LF), and
// echoes what the user types. Those are set aside here, so that what is
// compared is what the program wrote, and the echoed input.
std::string Shown(const std::string& seen) {
  if (!UnderWine()) return seen;
  static const std::regex cursor("\x1b\\[\\?25[lh]|\x1b\\[K");
  static const std::regex moveRight("\x1b\\[([0-9]+)C");
  std::string shown = std::regex_replace(seen, cursor, "");
  for (std::smatch match; std::regex_search(shown, match, moveRight);) {
    shown.replace(static_cast<std::size_t>(match.position(0)),
                  static_cast<std::size_t>(match.length(0)),
                  std::string(std::stoul(match[1]), ' '));
  }
  return std::regex_replace(shown, std::regex("\r\r\n"), "\r\n");
}

TEST(Terminal, PromptShowsBeforeAnythingIsTypedAndTheRunWaitsForALine) {
  // Under Wine the console reads the terminal raw: Enter is CR, and it
  // echoes the line.
  const std::string enter = UnderWine() ? "\r" : "\n";
  const auto echo = [](const std::string& line) { return UnderWine() ? line + "\r\n" : ""; };
  Terminal terminal = Start();
  ASSERT_GT(terminal.child, 0);
  const std::string& prompt = Prompt;
  ASSERT_TRUE(terminal.WaitFor(prompt, Shown));
  EXPECT_EQ(Shown(terminal.seen), prompt);

  terminal.Type("4" + enter);
  const std::string twoPrompts = prompt + echo("4") + prompt;
  ASSERT_TRUE(terminal.WaitFor(twoPrompts, Shown));
  terminal.Type("3" + enter);
  const std::string& board = PrintOf3;
  ASSERT_TRUE(terminal.WaitFor(board, Shown));
  EXPECT_EQ(Shown(terminal.seen), twoPrompts + echo("3") + board);

  // The board is out; the run now waits for one more line.
  EXPECT_TRUE(terminal.Running());
  terminal.Type("anything" + enter);
  EXPECT_EQ(terminal.ExitCode(), 0);
  close(terminal.master);
}

}  // namespace
}  // namespace blackbox
