// The built program, run with its standard streams on pipes, files, devices
// and a terminal, or closed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "blackbox/expected_output.h"
#include "blackbox/program_runner.h"
#include "board/board.h"
#include "expected_codes.h"
#include "same_bytes.h"

namespace blackbox {
namespace {

// The message of a write to a pipe whose reader has gone: ERROR_NO_DATA on
// Windows and on Linux alike; Wine gives ERROR_PIPE_NOT_CONNECTED.
std::string BrokenPipeMessage() { return UnderWine() ? "I/O error 233\\." : "I/O error 232\\."; }

// The offset a report shows.
std::string ReportedOffset(const std::string& err) {
  std::smatch match;
  if (!std::regex_search(err, match, std::regex(" at ([0-9A-F]{8})\\.\r\n"))) return {};
  return match[1];
}

// What a command wrote on its standard output.
std::string OutputOf(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[65536];
  for (std::size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, count);
  }
  pclose(pipe);
  return output;
}

// What objdump says of an executable, asked once a test process.
const std::string& Objdump(const std::string& options, const std::string& executable) {
  static std::map<std::string, std::string> said;
  const std::string command = ObjdumpPath() + " " + options + " '" + executable + "'";
  const auto known = said.find(command);
  if (known != said.end()) return known->second;
  return said.emplace(command, OutputOf(command)).first->second;
}

// The address an executable asks to be loaded at, as its headers give it.
std::uint64_t PreferredLoadAddress(const std::string& executable) {
  const std::string headers = Objdump("-p", executable);
  std::smatch match;
  if (std::regex_search(headers, match, std::regex("ImageBase\\s+([0-9a-fA-F]+)")) ||
      std::regex_search(headers, match, std::regex("LOAD off\\s+0x0+ vaddr 0x([0-9a-f]+)"))) {
    return std::stoull(match[1], nullptr, 16);
  }
  return 0;
}

// Whether the executable is a 32-bit one, by its format (the ELF class), not
// by its instruction set.
bool Is32Bit(const std::string& executable) {
  return std::regex_search(Objdump("-f", executable), std::regex("file format (pei-i386|elf32-)"));
}

// Whether an instruction, as objdump shows it, calls the function named:
// call (x86), bl or blx (ARM, PowerPC), brasl (s390x), jal or jalr (MIPS,
// RISC-V, which may also show a call as "call" or "jal ra,").
bool CallsFunction(const std::string& instruction, const std::string& function) {
  return std::regex_search(instruction,
                           std::regex("\\b(call|callq|bl|blx|brasl|jal|jalr|bal)\\b.*" + function));
}

// Whether an ELF executable is position-independent (a PIE).
bool IsPositionIndependent(const std::string& executable) {
  return Objdump("-f", executable).find("DYNAMIC") != std::string::npos;
}

// The function of an ELF executable that holds an address, as its symbol
// table gives it: where it starts, or 0 when no function holds it.
std::uint64_t FunctionHolding(const std::string& executable, std::uint64_t address) {
  // "0000000000401136 l     F .text\t000000000000001d name": the address, seven
  // columns of flags, F, the section, a tab and the size.
  std::istringstream lines(Objdump("-t", executable));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    const std::size_t flags = line.find(' ') + 1;  // after an address of 8 or 16 digits
    if (tab == std::string::npos || flags == 0 || flags + 8 > tab ||
        line.compare(flags + 6, 2, "F ") != 0) {
      continue;
    }
    const std::uint64_t start = std::strtoull(line.c_str(), nullptr, 16);
    const std::uint64_t size = std::strtoull(line.c_str() + tab + 1, nullptr, 16);
    if (address >= start && address < start + size) return start;
  }
  return 0;
}

// The disassembly of an executable: of the function that holds `address`,
// up to just past it, where the symbol table tells the function (a whole
// program takes a tenth of a second to disassemble); else of all of it.
const std::string& Disassembly(const std::string& executable, std::uint64_t address = 0) {
  const std::uint64_t start = address == 0 ? 0 : FunctionHolding(executable, address);
  if (start == 0) return Objdump("-d", executable);
  std::ostringstream range;
  range << std::hex << "-d --start-address=0x" << start << " --stop-address=0x" << address + 16;
  return Objdump(range.str(), executable);
}

// Walks the disassembly (of the function that holds `address`, where that
// can be told), giving each instruction's address with the two
// instructions before it as objdump shows them, until `visit` says stop.
template <typename Visit>
void WalkInstructions(const std::string& executable, Visit visit, std::uint64_t address = 0) {
  std::istringstream lines(Disassembly(executable, address));
  std::string previous, beforePrevious;
  for (std::string line; std::getline(lines, line);) {
    // An instruction's line: blanks, its address in hexadecimal, ":" and a tab.
    const std::size_t start = line.find_first_not_of(' ');
    const std::size_t colon = line.find(":\t");
    if (start == std::string::npos || colon == std::string::npos || colon <= start ||
        line.find_first_not_of("0123456789abcdef", start) != colon) {
      continue;
    }
    if (visit(std::stoull(line.substr(start, colon - start), nullptr, 16), previous,
              beforePrevious)) {
      return;
    }
    beforePrevious = std::move(previous);
    previous = std::move(line);
  }
}

// Whether some call of `function` returns to an address at `offset` within
// its page.
bool CallReturnsWithinPageTo(const std::string& executable, std::uint64_t offset,
                             const std::string& function) {
  bool found = false;
  WalkInstructions(executable,
                   [&](std::uint64_t address, const std::string& previous, const std::string&) {
                     found = address % 4096 == offset && CallsFunction(previous, function);
                     return found;
                   });
  return found;
}

// The call that returns to `address`, as objdump shows it: the instruction
// that ends there, or on MIPS, whose calls have a delay slot, the one before
// that. When neither is a call of `function`, a text that says so with the
// instruction before `address`; empty when no instruction begins there.
std::string CallReturningTo(const std::string& executable, std::uint64_t address,
                            const std::string& function) {
  std::string call;
  WalkInstructions(
      executable,
      [&](std::uint64_t at, const std::string& previous, const std::string& beforePrevious) {
        if (at != address) return false;
        if (CallsFunction(previous, function)) {
          call = previous;
        } else if (CallsFunction(beforePrevious, function)) {
          call = beforePrevious;
        } else {
          call = "not a call of " + function + ": " + previous;
        }
        return true;
      },
      address);
  return call;
}

// A report's code position is the address right after a call of the check.
void ExpectPlaceOfACheck(const std::string& err) {
  const std::string offset = ReportedOffset(err);
  ASSERT_FALSE(offset.empty()) << err;
  const std::uint64_t address =
      PreferredLoadAddress(ProgramPath()) + std::stoull(offset, nullptr, 16);
  const std::string call = CallReturningTo(ProgramPath(), address, "CheckIoError");
  EXPECT_TRUE(CallsFunction(call, "CheckIoError")) << call;
}

// The widest board, as the program's source has it.
constexpr int Widest = LargestBoardSize;
const std::string WidestAnswer = std::to_string(Widest) + "\n";

struct NormalRun {
  std::string input;
  int prompts;
  int size;
};

void PrintTo(const NormalRun& run, std::ostream* os) { *os << testing::PrintToString(run.input); }

class NormalRunTest : public testing::TestWithParam<NormalRun> {};

TEST_P(NormalRunTest, PrintsTheBoardAndEndsWith0) {
  const NormalRun& run = GetParam();
  const std::string expected = Prompts(run.prompts) + Print(run.size);
  for (const Output out : {Output::Pipe, Output::File}) {
    const RunResult result = RunProgram({.input = run.input, .out = out});
    EXPECT_SAME_BYTES(result.out, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalRunTest,
    testing::Values(NormalRun{"3\n\n", 1, 3}, NormalRun{"4\n3\n", 2, 3}, NormalRun{"3", 1, 3},
                    NormalRun{"3\r\n\r\n", 1, 3}, NormalRun{"3\nsome text\nnever read\n", 1, 3},
                    NormalRun{"3 9\n", 1, 3}, NormalRun{"3\n\x1A more\n", 1, 3},
                    NormalRun{"1\n", 1, 1}, NormalRun{WidestAnswer, 1, Widest},
                    // Just above the widest, the prompt again.
                    NormalRun{std::to_string(Widest + 2) + "\n3\n", 2, 3}, NormalRun{"7\n", 1, 7},
                    NormalRun{"\n  \t\n  7  and words\n", 1, 7},
                    NormalRun{"0\n100\n-3\n2\nabc 5\n5\n", 6, 5}, NormalRun{"5\r6\r\n", 1, 5},
                    // Hexadecimal reaches the board; the grammar itself is the
                    // number grammar's unit tests'.
                    NormalRun{"$B\n", 1, 11}, NormalRun{"5\xC3\xA9\n9\n", 2, 9},
                    NormalRun{std::string(30, '0') + "99\n", 1, 99},
                    NormalRun{std::string(31, '0') + "79\n3\n", 2, 3}));

TEST(BlackBox, PrintsTheWidestBoard) {
  const RunResult result = RunProgram({.input = WidestAnswer});
  EXPECT_SAME_BYTES(result.out, Prompt + Print(Widest));
}

class OutputFileTest : public testing::TestWithParam<Output> {};

// A file over 2 GiB, or one dated after January 2038, is a file like any
// other: on a 32-bit machine too, where a 32-bit size or time cannot hold
// it, the program tells what it is (it took it for a handle of no known
// kind, and ended with 105 before the first prompt).
TEST_P(OutputFileTest, IsAppendedTo) {
  const RunResult result = RunProgram({.input = "3\n\n", .out = GetParam()});
  EXPECT_SAME_BYTES(result.out, Prompt + Print(3));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, OutputFileTest,
                         testing::Values(Output::FileOver2GiB, Output::FileOf2040),
                         [](const testing::TestParamInfo<Output>& info) {
                           return info.param == Output::FileOver2GiB ? "Over2GiB" : "DatedIn2040";
                         });

TEST(BlackBox, InputFromAFileAndOutputToDevNull) {
  const RunResult result =
      RunProgram({.input = "4\n5\n", .in = Input::File, .out = Output::DevNull});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
}

struct MessageCase {
  std::string name;
  Input in;
  std::vector<std::string> messages;
  std::string out;
  std::string message;  // empty for a normal run
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class LinuxMessageInputTest : public testing::TestWithParam<MessageCase> {};

// Standard input a socket that delivers messages: one longer than the 128
// bytes read at a time is cut by the system, and its rest is gone. What came
// of it is a failed read, never an answer (127 blanks and "15" gave a board
// of 1); the next message is the next answer.
TEST_P(LinuxMessageInputTest, CutMessageIsNoAnswer) {
  if (UnderWine()) GTEST_SKIP() << "under Wine standard input is a Windows handle, not a socket";
  const MessageCase& c = GetParam();
  const RunResult result =
      RunProgram({.input = c.messages.front(),
                  .laterInput = std::vector<std::string>(c.messages.begin() + 1, c.messages.end()),
                  .in = c.in});
  EXPECT_SAME_BYTES(result.out, c.out);
  EXPECT_EQ(result.signal, 0);
  if (c.message.empty()) {
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
  } else {
    ExpectReport(result.err, c.message);
    EXPECT_EQ(result.exitCode, 1);
  }
}

const std::string TooLong = std::string(127, ' ') + "15\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxMessageInputTest,
    testing::Values(
        MessageCase{
            "PacketCut", Input::PacketSocket, {TooLong, "5\n", "\n"}, Prompts(2) + Print(5)},
        MessageCase{
            "DatagramCut", Input::DatagramSocket, {TooLong, "5\n", "\n"}, Prompts(2) + Print(5)},
        MessageCase{"PacketCutThenTheEnd",
                    Input::PacketSocket,
                    {TooLong},
                    Prompts(2),
                    "Read beyond end of file\\."},
        // A cut message ends the line that "1" began: "5" is the next
        // answer, not the rest of that line (which gave a board of 7).
        MessageCase{"PacketCutEndsItsLine",
                    Input::PacketSocket,
                    {"1", std::string(128, 'x') + "\n", "5\n", "7\n", "\n"},
                    Prompts(2) + Print(5)},
        MessageCase{"DatagramCutEndsItsLine",
                    Input::DatagramSocket,
                    {"1", std::string(128, 'x') + "\n", "5\n", "7\n", "\n"},
                    Prompts(2) + Print(5)},
        // 128 bytes fit whole.
        MessageCase{"PacketThatFits",
                    Input::PacketSocket,
                    {std::string(126, ' ') + "5\n", "\n"},
                    Prompt + Print(5)},
        // Wrong answers are no failed reads: the cut message is the first of
        // a row, which the next answer ends.
        MessageCase{"WrongAnswersThenACut",
                    Input::PacketSocket,
                    {"abc\n", "abc\n", std::string(200, 'x'), "5\n", "\n"},
                    Prompts(4) + Print(5)},
        // What the cut message left in the buffer, an end marker just past
        // the four bytes read before it, is no input.
        MessageCase{"CutLeavingAnEndMarkerPastTheLastRead",
                    Input::PacketSocket,
                    {"abc\n", "    \x1A" + std::string(195, ' '), "5\n", "\n"},
                    Prompts(3) + Print(5)}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// A parent may leave its pipe or terminal not blocking (O_NONBLOCK): the
// program waits for it to be ready, as for one that blocks, rather than
// taking "not ready" for a failure (which ended the run with 31 at once).
TEST(LinuxStreams, InputThatDoesNotBlockIsWaitedFor) {
  if (UnderWine()) GTEST_SKIP() << "under Wine standard input is a Windows handle";
  const RunResult result = RunProgram({.laterInput = {"5\n", "\n"}, .inputDoesNotBlock = true});
  EXPECT_SAME_BYTES(result.out, Prompt + Print(5));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
}

TEST(LinuxStreams, OutputThatDoesNotBlockIsWaitedFor) {
  if (UnderWine()) GTEST_SKIP() << "under Wine standard output is a Windows handle";
  const RunResult result = RunProgram({.input = WidestAnswer + "\n", .outputDoesNotBlock = true});
  EXPECT_SAME_BYTES(result.out, Prompt + Print(Widest));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
}

struct SwitchedCase {
  std::string name;
  RunOptions options;
  int size;
};

void PrintTo(const SwitchedCase& c, std::ostream* os) { *os << c.name; }

class LinuxSwitchedBlockingTest : public testing::TestWithParam<SwitchedCase> {};

// A sibling that shares the pipes may switch them between blocking and not
// at any moment: a read or a write that was not ready is waited out,
// whatever the flag says by then (taken for a failure, it lost the answer,
// or cut the board short with 31).
TEST_P(LinuxSwitchedBlockingTest, ChangesNoByte) {
  if (UnderWine()) GTEST_SKIP() << "under Wine the standard streams are Windows handles";
  RunOptions options = GetParam().options;
  options.blockingSwitched = true;
  const RunResult result = RunProgram(options);
  EXPECT_SAME_BYTES(result.out, Prompt + Print(GetParam().size));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxSwitchedBlockingTest,
    testing::Values(SwitchedCase{"Input", {.laterInput = {" ", "7", " ", "\n", "\n"}}, 7},
                    // The widest board through a pipe of a page, read slowly.
                    SwitchedCase{"Output", {.input = WidestAnswer + "\n"}, Widest}),
    [](const testing::TestParamInfo<SwitchedCase>& info) { return info.param.name; });

// "Not ready" from a pipe that blocks, as a switch of its flag just after
// the call can make it, and as a fault injector gives it: waited out too.
TEST(LinuxCalls, NotReadyOnABlockingPipeIsWaitedFor) {
  if (!CanTraceCalls()) GTEST_SKIP() << WhyCallsCannotBeTraced();
  const std::string firstRead = std::to_string(ReadsBeforeInput() + 1);
  for (const std::string& inject :
       {"read:error=EAGAIN:when=" + firstRead, std::string("write:error=EAGAIN:when=1")}) {
    const RunResult result = RunProgram({.input = "7\n\n", .inject = inject});
    EXPECT_SAME_BYTES(result.out, Prompt + Print(7)) << inject;
    EXPECT_EQ(result.err, "") << inject;
    EXPECT_EQ(result.exitCode, 0) << inject;
  }
}

TEST(BlackBox, ArgumentsAreIgnored) {
  const RunResult result = RunProgram({.input = "3\n", .arguments = {"--help", "5", "-v"}});
  EXPECT_SAME_BYTES(result.out, Prompt + Print(3));
  EXPECT_EQ(result.exitCode, 0);
}

class LinuxHeldOutputTest : public testing::TestWithParam<Output> {};

// A pipe or a file: the output leaves in pieces of 128 bytes, and the prompt
// only after the read.
TEST_P(LinuxHeldOutputTest, GetsThePromptOnlyAfterTheRead) {
  if (!CanTraceCalls()) GTEST_SKIP() << WhyCallsCannotBeTraced();
  const RunResult result = RunProgram({.input = "7\n", .out = GetParam(), .traceCalls = true});
  EXPECT_SAME_BYTES(result.out, Prompt + Print(7));
  // Size 7: one piece of 128 during the print, the rest only after the
  // final read has met the end of the input.
  const std::vector<std::uint32_t> pieces = PiecesOf((Prompt + Print(7)).size());
  ASSERT_EQ(pieces.size(), 2u);
  ASSERT_EQ(result.calls.size(), 4u);
  EXPECT_EQ(result.calls[0].name, "read");
  EXPECT_EQ(result.calls[0].size, 128);
  EXPECT_EQ(result.calls[0].result, 2);
  EXPECT_EQ(result.calls[1].name, "write");
  EXPECT_EQ(result.calls[1].size, pieces[0]);
  EXPECT_EQ(result.calls[2].name, "read");
  EXPECT_EQ(result.calls[2].result, 0);
  EXPECT_EQ(result.calls[3].name, "write");
  EXPECT_EQ(result.calls[3].size, pieces[1]);
}

INSTANTIATE_TEST_SUITE_P(Into, LinuxHeldOutputTest, testing::Values(Output::Pipe, Output::File),
                         [](const testing::TestParamInfo<Output>& info) {
                           return info.param == Output::Pipe ? "Pipe" : "File";
                         });

TEST(LinuxCalls, CharacterDeviceGetsOneWritePerStatement) {
  if (!CanTraceCalls()) GTEST_SKIP() << WhyCallsCannotBeTraced();
  const RunResult result = RunProgram({.input = "3\n", .out = Output::DevNull, .traceCalls = true});
  std::vector<long> writes;
  for (const SystemCall& call : result.calls) {
    if (call.name == "write") writes.push_back(call.size);
  }
  // The prompt, then a write a statement: the title line, each cell, each
  // row's line end.
  std::vector<long> expected{static_cast<long>(Prompt.size()),
                             static_cast<long>(Title.size() + LineEnd.size())};
  for (int row = 0; row < 3; ++row) {
    expected.insert(expected.end(), 3, static_cast<long>(CellBytes));
    expected.push_back(static_cast<long>(LineEnd.size()));
  }
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(result.exitCode, 0);
}

TEST(LinuxCalls, WidestBoardOnADeviceMakesAWriteAStatement) {
  if (UnderWine() || UnderEmulator()) GTEST_SKIP() << WhyCallsCannotBeTraced();
  // Counted by the kernel, not traced: strace would stop the program at
  // each of them.
  const RunResult result = RunProgram({.input = WidestAnswer, .out = Output::DevNull});
  if (result.writeCalls < 0) GTEST_SKIP() << "this kernel does not count a process's calls";
  // The prompt, the title line, each cell and each row's line end.
  EXPECT_EQ(result.writeCalls, 2 + Widest * Widest + Widest);
}

// Input of any length is read in pieces and needs no more memory. The peak
// is measured from the start of the child process, so it includes what the
// test process held when it started the program: the same for both runs.
// Under Wine the peak is Wine's (and the emulator's, for 32-bit Wine), which
// varies from run to run by more than the program could hold: there only
// the output is compared.
// The test has passed its other checks then, and says what it left out.
void ExpectPeakBelow(const RunResult& large, const RunResult& small, long marginKiB) {
  if (UnderWine()) return LeaveOut("the memory peak", "under Wine it is Wine's, not the program's");
  if (UnderEmulator()) {
    return LeaveOut("the memory peak", "under an emulator it is the emulator's");
  }
  EXPECT_LT(large.peakKiB, small.peakKiB + marginKiB);
}

TEST(LargeInput, LongLineOfJunkThenASize) {
  const RunResult small = RunProgram({.input = "junk\n3\n"});
  const RunResult large =
      RunProgram({.input = "\n3\n", .repeated = std::string(1024, 'j'), .repeatCount = 20 * 1024});
  EXPECT_SAME_BYTES(large.out, Prompts(2) + Print(3));
  EXPECT_EQ(large.exitCode, 0);
  ExpectPeakBelow(large, small, 1024);
}

TEST(LargeInput, MillionEmptyLinesThenASize) {
  const RunResult small = RunProgram({.input = "\n5\n"});
  const RunResult large = RunProgram({.input = "5\n", .repeated = "\n", .repeatCount = 1000000});
  EXPECT_SAME_BYTES(large.out, Prompt + Print(5));
  EXPECT_EQ(large.exitCode, 0);
  ExpectPeakBelow(large, small, 512);
}

// Failure endings.

struct FailureCase {
  std::string name;
  RunOptions options;
  std::string message;      // empty where standard error is closed
  bool brokenPipe = false;  // the message is the broken pipe's of the system at hand
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTest : public testing::TestWithParam<FailureCase> {};

// The run ends with exit code 1 and the report, never by a signal.
TEST_P(FailureTest, IsReportedAndEndsWith1) {
  const FailureCase& c = GetParam();
  const RunResult result = RunProgram(c.options);
  const std::string message = c.brokenPipe ? BrokenPipeMessage() : c.message;
  if (!message.empty()) ExpectReport(result.err, message);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTest,
    // A closed output and a full device are the code table's rows.
    testing::Values(FailureCase{"reader gone, lost last output",
                                {.input = "1\n", .out = Output::BrokenPipe},
                                "",
                                true},
                    FailureCase{"closed standard error",
                                {.input = "3\n", .out = Output::DevFull, .err = Errors::Closed},
                                ""}),
    [](const testing::TestParamInfo<FailureCase>& info) {
      std::string name;
      for (const char character : info.param.name) {
        if (std::isalnum(static_cast<unsigned char>(character))) name += character;
      }
      return name;
    });

// Every code the Linux program gives, each from a failure that brings it
// about: the system's error, or the program's own code, as the expected
// table (tests/expected_codes.h) gives them. CodeTest's are the same on
// Windows (and under Wine).
struct CodeCase {
  std::string name;
  RunOptions options;
  std::string out;
  std::int32_t code;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

void ExpectTheCode(const CodeCase& c) {
  if (!c.options.inject.empty() && !CanTraceCalls()) GTEST_SKIP() << WhyCallsCannotBeTraced();
  RunOptions options = c.options;
  if (options.inject.starts_with("read:")) {
    // Every read of the input fails; a program linked to shared libraries
    // (the sanitizers') reads those first, and those reads must not.
    const int before = ReadsBeforeInput();
    options.inject += ":when=" + std::to_string(before + 1) + "+";
  }
  const RunResult result = RunProgram(options);
  EXPECT_SAME_BYTES(result.out, c.out);
  ExpectReport(result.err, expected::MessageOf(c.code) + "\\.");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.signal, 0);
}

class CodeTest : public testing::TestWithParam<CodeCase> {};
class LinuxCodeTest : public testing::TestWithParam<CodeCase> {};

TEST_P(CodeTest, IsTheOneTheTableGives) { ExpectTheCode(GetParam()); }
TEST_P(LinuxCodeTest, IsTheOneTheTableGives) { ExpectTheCode(GetParam()); }

// Each errno of the table, as every read of the input fails with it: after
// three prompts, its code. And an errno with no code of its own.
std::vector<CodeCase> FailingReads() {
  std::vector<CodeCase> cases{{"EIO", {.input = "3\n"}, Prompts(3), expected::OtherErrno}};
  for (const expected::ErrnoCode& row : expected::ErrnoCodes) {
    cases.push_back({strerrorname_np(row.error), {.input = "3\n"}, Prompts(3), row.code});
  }
  for (CodeCase& c : cases) c.options.inject = "read:error=" + c.name;
  return cases;
}

const auto CaseName = [](const testing::TestParamInfo<CodeCase>& info) { return info.param.name; };

INSTANTIATE_TEST_SUITE_P(Table, CodeTest,
                         testing::Values(CodeCase{"DirectoryAsInput",
                                                  {.in = Input::Directory},
                                                  Prompts(3),
                                                  expected::CodeOfErrno(EISDIR)},
                                         CodeCase{"FullDevice",
                                                  {.input = "3\n", .out = Output::DevFull},
                                                  "",
                                                  expected::CodeOfErrno(ENOSPC)}),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(FailingReads, LinuxCodeTest, testing::ValuesIn(FailingReads()), CaseName);
INSTANTIATE_TEST_SUITE_P(
    Table, LinuxCodeTest,
    testing::Values(CodeCase{"InputOpenedForWritingOnly",
                             {.input = "3\n", .in = Input::WriteOnlyFile},
                             Prompts(3),
                             expected::CodeOfErrno(EBADF)},
                    CodeCase{"WriteTakingNothing",
                             {.input = "1\n", .inject = "write:retval=0:when=1"},
                             "",
                             expected::WriteFault},
                    CodeCase{"FileSizeLimit",
                             {.input = "1\n", .inject = "write:error=EFBIG:when=1"},
                             "",
                             expected::CodeOfErrno(EFBIG)},
                    CodeCase{"ReaderGone",
                             {.input = "1\n", .out = Output::BrokenPipe},
                             "",
                             expected::CodeOfErrno(EPIPE)},
                    CodeCase{
                        "ClosedInput", {.in = Input::Closed}, Prompts(3), expected::InputNotOpened},
                    CodeCase{"ClosedOutput",
                             {.input = "3\n", .out = Output::Closed},
                             "",
                             expected::OutputNotOpened}),
    CaseName);

TEST(Failure, ReaderGoneIsReportedAtTheFirstWriteOut) {
  const RunResult result =
      RunProgram({.input = "7\n", .out = Output::BrokenPipe, .traceCalls = CanTraceCalls()});
  ExpectReport(result.err, BrokenPipeMessage());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.signal, 0);
  if (CanTraceCalls()) {
    ASSERT_GE(result.calls.size(), 2u);
    EXPECT_EQ(result.calls[1].name, "write");
    EXPECT_EQ(result.calls[1].size, 128);
    EXPECT_EQ(result.calls[1].result, -1);
  }
}

TEST(Failure, HeldOutputComesBeforeTheReport) {
  const RunResult result =
      RunProgram({.in = Input::Directory, .out = Output::File, .err = Errors::SameAsOutput});
  ASSERT_EQ(result.out.substr(0, 3 * Prompt.size()), Prompts(3));
  ExpectReport(result.out.substr(3 * Prompt.size()), "I/O error 1\\.");
  EXPECT_EQ(result.exitCode, 1);
}

TEST(Failure, EachCheckedStatementHasItsOwnOffset) {
  const std::string atPrompt =
      ReportedOffset(RunProgram({.input = "7\n", .out = Output::DevFull}).err);
  const std::string atCell =
      ReportedOffset(RunProgram({.input = "7\n", .out = Output::BrokenPipe}).err);
  ASSERT_FALSE(atPrompt.empty());
  ASSERT_FALSE(atCell.empty());
  EXPECT_NE(atPrompt, atCell);
}

// Whether the executable names its functions (it is not stripped, as a
// distribution's installed program is).
bool NamesItsFunctions(const std::string& executable) {
  return Objdump("-t", executable).find("CheckIoError") != std::string::npos;
}

// A failed prompt, a failed cell and the input that ended in the dialogue.
TEST(Failure, ReportShowsThePlaceOfTheCheckWithinTheExecutable) {
  if (!NamesItsFunctions(ProgramPath())) {
    GTEST_SKIP() << "the program is stripped: its calls of the check cannot be found by name";
  }
  for (const RunOptions& options :
       {RunOptions{.input = "7\n", .out = Output::DevFull},
        RunOptions{.input = "7\n", .out = Output::BrokenPipe}, RunOptions{.input = ""}}) {
    ExpectPlaceOfACheck(RunProgram(options).err);
  }
}

TEST(Failure, ReportIsInTheOemCodePage) {
  // The program's own texts are ASCII; a file name need not be.
  const bool windows = ProgramFileName().ends_with(".exe");
  const std::string copy = CopyOfProgram(windows ? "matic\xC3\xA9.exe" : "matic\xC3\xA9");
  const RunResult result = RunProgram({.program = copy});
  RemoveCopy(copy);
  // Wine reads the file name as UTF-8 and, in its default locale, has the
  // ANSI code page 1252 (where the letter is E9) and the OEM code page 437
  // (where it is 82). Linux has no code pages: the name's bytes pass as
  // they are.
  const std::string name = UnderWine() ? "matic\x82.exe" : "matic\xC3\xA9";
  EXPECT_EQ(result.err.substr(0, result.err.find(" at ")),
            "Exception EInOutError in module " + name);
  EXPECT_EQ(result.exitCode, 1);
}

// Where the OEM code page lacks a character, it gives the nearest it has,
// and that may be a control byte: under code page 437, U+25D9 is a line
// end, U+266A a carriage return, U+2190 an escape, U+263A 0x01 and U+2302
// 0x7F. None reaches the report's first line. On Linux the name is UTF-8,
// and whole.
TEST(Failure, NameHoldsNoControlByteInTheOemCodePage) {
  const std::string name = "m\xE2\x97\x99x\xE2\x99\xAAy\xE2\x86\x90z\xE2\x98\xBAw\xE2\x8C\x82v";
  const bool windows = ProgramFileName().ends_with(".exe");
  const std::string copy = CopyOfProgram(windows ? name + ".exe" : name);
  const RunResult result = RunProgram({.program = copy});
  RemoveCopy(copy);
  const std::string shown = UnderWine() ? "m?x?y?z?w?v.exe" : name;
  EXPECT_EQ(result.err.substr(0, result.err.find(" at ")),
            "Exception EInOutError in module " + shown);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 3);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\r'), 3);
  EXPECT_EQ(result.exitCode, 1);
}

struct FileNameCase {
  std::string name;
  std::string file;
  std::string shown;
};

void PrintTo(const FileNameCase& c, std::ostream* os) { *os << c.name; }

class LinuxFileNameTest : public testing::TestWithParam<FileNameCase> {};

// A line end would split the report's first line, and an escape, C0 or C1
// (CSI is 0x9B, or C2 9B in UTF-8), would reach a terminal as a command:
// each control character is shown as '?', and so is each byte that is no
// part of valid UTF-8. A name that is valid UTF-8 stays whole.
TEST_P(LinuxFileNameTest, ReachesNoTerminalRaw) {
  if (UnderWine()) {
    GTEST_SKIP() << "these are Linux file names' bytes; the rule for Windows text is the unit "
                    "tests' (ReportTest)";
  }
  const std::string copy = CopyOfProgram(GetParam().file);
  const RunResult result = RunProgram({.program = copy});
  RemoveCopy(copy);
  EXPECT_EQ(result.err.substr(0, result.err.find(" at ")),
            "Exception EInOutError in module " + GetParam().shown);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 3);
  EXPECT_EQ(result.exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LinuxFileNameTest,
    testing::Values(FileNameCase{"C0", "ma\x1b[31mtice\nnew", "ma?[31mtice?new"},
                    FileNameCase{"C1",
                                 "ma\x9b"
                                 "31mtice\x85",
                                 "ma?31mtice?"},
                    FileNameCase{"C1InUtf8",
                                 "ma\xc2\x9b"
                                 "31mtice",
                                 "ma?31mtice"},
                    FileNameCase{"NoUtf8", "ma\xfftice\xc4", "ma?tice?"},
                    FileNameCase{"Utf8", "matice-\xc4\x8d", "matice-\xc4\x8d"}),
    [](const testing::TestParamInfo<FileNameCase>& info) { return info.param.name; });

TEST(Failure, MemoryOutBeforeTheRunIsRunError203) {
  const std::string& program = OutOfMemoryAtStartPath();
  if (program.empty()) GTEST_SKIP() << "no out_of_memory_at_start program was built for this run";
  const RunResult result = RunProgram({.program = program});
  EXPECT_EQ(result.exitCode, 203);
  // The sanitizers' allocator tells of the refused request itself.
  if (!ProgramIsSanitized()) {
    EXPECT_EQ(result.err, "");
  }
  std::smatch match;
  ASSERT_TRUE(
      std::regex_match(result.out, match, std::regex("Runtime error 203 at ([0-9A-F]{8})\r\n")))
      << result.out;
  // A 32-bit program shows the address itself; a 64-bit address would not
  // fit eight digits, so there the line shows the offset in the executable.
  const std::uint64_t shown = std::stoull(match[1], nullptr, 16);
  if (Is32Bit(program) && IsPositionIndependent(program)) {
    // Loaded at an address only the run knows, on a page boundary: the
    // place keeps its offset within its page.
    EXPECT_TRUE(CallReturnsWithinPageTo(program, shown % 4096, "Znw")) << result.out;
    return;
  }
  const std::uint64_t address = Is32Bit(program) ? shown : PreferredLoadAddress(program) + shown;
  const std::string call = CallReturningTo(program, address, "Znw");  // operator new
  EXPECT_TRUE(CallsFunction(call, "Znw")) << call;
}

struct EndedInput {
  std::string input;
  int prompts;
  std::vector<Input> ins = {Input::Pipe, Input::File};
};

void PrintTo(const EndedInput& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

class EndedInputTest : public testing::TestWithParam<EndedInput> {};

TEST_P(EndedInputTest, IsReportedAfterTheLastPrompt) {
  for (const Input in : GetParam().ins) {
    const RunResult result = RunProgram({.input = GetParam().input, .in = in});
    EXPECT_SAME_BYTES(result.out, Prompts(GetParam().prompts)) << static_cast<int>(in);
    ExpectReport(result.err, "Read beyond end of file\\.");
    EXPECT_EQ(result.exitCode, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndedInputTest,
    testing::Values(EndedInput{"", 1, {Input::Pipe, Input::File, Input::DevNull}},
                    EndedInput{"4\n", 2}, EndedInput{"abc", 1}, EndedInput{"2", 1},
                    EndedInput{"0\n100\n", 3},
                    EndedInput{"\x1A"
                               "7\n",
                               1}));

}  // namespace
}  // namespace blackbox
