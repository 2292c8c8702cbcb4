// The program started as a hostile caller would: tight resource limits, a
// read or a write that the system fails on purpose, no /proc, and an
// executable deleted while it runs. Each run must end as the other failures
// do, or as a normal run.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "blackbox/expected_output.h"
#include "blackbox/program_runner.h"
#include "same_bytes.h"

namespace blackbox {
namespace {

TEST(LinuxHostile, WritePastTheFileSizeLimitIsAFailedWrite) {
  if (UnderWine()) GTEST_SKIP() << "under Wine the limit would bind Wine's own files as well";
  const RunResult result =
      RunProgram({.input = "51\n\n", .out = Output::File, .fileSizeLimit = 1024});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_SAME_BYTES(result.out, (Prompt + Print(51)).substr(0, 1024));  // what fitted stays
  ExpectReport(result.err, "I/O error 112\\.");
}

TEST(LinuxHostile, FailedReadLosesNoLine) {
  if (!CanTraceCalls()) GTEST_SKIP() << WhyCallsCannotBeTraced();
  // The first read of the input fails without taking anything; the line
  // that then arrives is the answer to the second prompt, not the rest of
  // the first. (A program linked to shared libraries reads those first.)
  const int before = ReadsBeforeInput();
  const RunResult result =
      RunProgram({.input = "7\n\n", .inject = "read:error=EIO:when=" + std::to_string(before + 1)});
  EXPECT_SAME_BYTES(result.out, Prompt + Prompt + Print(7));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
}

struct BrokenLineCase {
  std::string name;
  Input in;
  std::string input;
  std::vector<std::string> laterInput;
  std::string expectedOut;
  int exitCode;
  std::string message;  // empty for a normal run
  int failedReads = 1;  // in a row, from the second read of the input on
};

void PrintTo(const BrokenLineCase& c, std::ostream* os) { *os << c.name; }

class LinuxBrokenLineTest : public testing::TestWithParam<BrokenLineCase> {};

// The second read of the input fails after part of a line was taken: the
// rest of that line is skipped, never read as the next answer.
TEST_P(LinuxBrokenLineTest, RestIsNoAnswer) {
  if (!CanTraceCalls()) GTEST_SKIP() << WhyCallsCannotBeTraced();
  const BrokenLineCase& c = GetParam();
  const int before = ReadsBeforeInput();
  const RunResult result =
      RunProgram({.input = c.input,
                  .laterInput = c.laterInput,
                  .in = c.in,
                  .inject = "read:error=EIO:when=" + std::to_string(before + 2) + ".." +
                            std::to_string(before + 1 + c.failedReads)});
  EXPECT_SAME_BYTES(result.out, c.expectedOut);
  EXPECT_EQ(result.exitCode, c.exitCode);
  if (c.message.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    ExpectReport(result.err, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxBrokenLineTest,
    testing::Values(
        // The first read ends after the first 9 of "99": the second 9 is no
        // answer, and nothing else was typed.
        BrokenLineCase{"FileCutInsideANumber",
                       Input::File,
                       std::string(127, ' ') + "99\n\n",
                       {},
                       Prompts(2),
                       1,
                       "Read beyond end of file\\."},
        BrokenLineCase{
            "PipeCutAfterAWord", Input::Pipe, "abc", {" 7\n3\n\n"}, Prompts(2) + Print(3), 0, ""},
        BrokenLineCase{
            "PipeCutAfterANumber", Input::Pipe, "5", {" 7\n3\n\n"}, Prompts(2) + Print(3), 0, ""},
        // Enter pressed after a CR, and the skip at the next prompt fails
        // too: the LF ends the broken line, and the 5 after it is the answer.
        BrokenLineCase{"PipeCutAfterACarriageReturnTwice",
                       Input::Pipe,
                       "7\r",
                       {"\n5\n3\n\n"},
                       Prompts(3) + Print(5),
                       0,
                       "",
                       2}),
    [](const testing::TestParamInfo<BrokenLineCase>& info) { return info.param.name; });

TEST(LinuxUnsanitized, InputThatCannotBeOpenedOnceLosesNoLine) {
  if (!CanTraceCalls()) GTEST_SKIP() << WhyCallsCannotBeTraced();
  if (ProgramIsSanitized()) {
    GTEST_SKIP() << "the sanitizers' run-time asks about descriptors too, so the program's own "
                    "second question cannot be aimed at";
  }
  // The program asks whether standard output is open, then standard input:
  // the second answer is "no" once. Like a failed read, that takes no line.
  const RunResult result = RunProgram({.input = "7\n\n", .inject = "fcntl:error=EBADF:when=2"});
  EXPECT_SAME_BYTES(result.out, Prompt + Prompt + Print(7));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
}

class LinuxReadCountTest : public testing::TestWithParam<int> {};

// Every read of the input said to give more than the 128 bytes it asked
// for: going on would take memory past the buffer (a board of 7 made of the
// program's own state, once). Each is a failed read instead, and three end
// the run, with no board.
TEST_P(LinuxReadCountTest, AboveTheSizeAskedIsAFailedRead) {
  if (!CanTraceCalls()) GTEST_SKIP() << WhyCallsCannotBeTraced();
  if (ProgramIsSanitized() && GetParam() > 129) {
    GTEST_SKIP() << "the sanitizers' own read checks as many bytes as the read claims";
  }
  const int before = ReadsBeforeInput();
  const RunResult result = RunProgram({.in = Input::DevNull,
                                       .inject = "read:retval=" + std::to_string(GetParam()) +
                                                 ":when=" + std::to_string(before + 1) + "+"});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_SAME_BYTES(result.out, Prompts(3));
  ExpectReport(result.err, "I/O error 30\\.");
}

INSTANTIATE_TEST_SUITE_P(Given, LinuxReadCountTest, testing::Values(129));
INSTANTIATE_TEST_SUITE_P(Unsanitized, LinuxReadCountTest, testing::Values(669450));

// What a write is said to have taken: nothing (-1), or this many bytes more
// than it was given.
class LinuxWriteCountTest : public testing::TestWithParam<int> {};

// A write said to take nothing, or more than the bytes it was given (the
// prompt and a board of 1, written out at the end): asking again would take
// nothing again, and going on would write memory past the bytes. The
// write-out fails at once, and nothing more reaches the output.
TEST_P(LinuxWriteCountTest, OtherThanTheBytesGivenIsAFailedWrite) {
  if (!CanTraceCalls()) GTEST_SKIP() << WhyCallsCannotBeTraced();
  if (ProgramIsSanitized() && GetParam() > 0) {
    GTEST_SKIP() << "the sanitizers' own write checks as many bytes as the write claims";
  }
  const long given = static_cast<long>((Prompt + Print(1)).size());
  const long taken = GetParam() < 0 ? 0 : given + GetParam();
  const RunResult result =
      RunProgram({.input = "1\n", .inject = "write:retval=" + std::to_string(taken) + ":when=1"});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_SAME_BYTES(result.out, "");
  ExpectReport(result.err, "I/O error 29\\.");
}

INSTANTIATE_TEST_SUITE_P(Taken, LinuxWriteCountTest, testing::Values(-1));
INSTANTIATE_TEST_SUITE_P(Unsanitized, LinuxWriteCountTest, testing::Values(1, 88, 4057));

TEST(LinuxUnsanitized, RefusedSignalActionsStillGiveTheReport) {
  if (!CanTraceCalls()) GTEST_SKIP() << WhyCallsCannotBeTraced();
  if (ProgramIsSanitized()) GTEST_SKIP() << "the sanitizers' run-time sets signal actions itself";
  // As under a sandbox that refuses every change of a signal's action: a
  // pipe whose reader has gone must still give the report, not SIGPIPE.
  const RunResult result =
      RunProgram({.input = "1\n", .out = Output::BrokenPipe, .inject = "rt_sigaction:error=EPERM"});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  ExpectReport(result.err, "I/O error 232\\.");
}

TEST(LinuxHostile, ProgramStartedThroughADescriptorIsNamedByItsFile) {
  if (UnderWine()) GTEST_SKIP() << "under Wine the executable is Wine's, not the program's";
  if (UnderEmulator()) GTEST_SKIP() << "under an emulator the descriptor would be the emulator's";
  if (access("/proc/self/exe", F_OK) != 0) GTEST_SKIP() << "no /proc to tell the file";
  // The kernel hands such a program over as /dev/fd/N, or as the path it
  // was started by in /proc: the report must not name a module "3", nor
  // "10", whose second digit is a 0.
  const RunResult normal = RunProgram({});
  for (const Through through : {Through::Execveat, Through::ProcSelf, Through::ProcPid,
                                Through::ProcTask, Through::DoubleSlash, Through::DevDot}) {
    for (const int descriptor : {3, 10, 20}) {
      const RunResult started = RunProgram({.throughDescriptor = descriptor, .through = through});
      ExpectReport(started.err, "Read beyond end of file\\.");
      EXPECT_EQ(started.err, normal.err)
          << "through descriptor " << descriptor << ", way " << static_cast<int>(through);
      EXPECT_EQ(started.exitCode, 1);
    }
  }
}

// Started through another process's executable in /proc, the program is
// named by its file, not "exe".
TEST(LinuxHostile, ProgramStartedThroughAnotherProcessIsNamedByItsFile) {
  if (UnderWine()) GTEST_SKIP() << "under Wine the executable is Wine's, not the program's";
  if (UnderEmulator()) GTEST_SKIP() << "under an emulator the executable is the emulator's";
  if (access("/proc/self/exe", F_OK) != 0) GTEST_SKIP() << "no /proc to tell the file";
  const RunResult normal = RunProgram({});
  const std::filesystem::path program = std::filesystem::canonical(ProgramPath());
  RunResult other;
  // Started while the first waits for its input, once it is the program.
  const auto startTheOther = [&](pid_t child) {
    const std::string exe = "/proc/" + std::to_string(child) + "/exe";
    for (int tries = 0; tries < 1000; ++tries) {
      std::error_code error;
      if (std::filesystem::read_symlink(exe, error) == program) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    other = RunProgram({.program = exe});
  };
  RunProgram({.onStart = startTheOther});
  ExpectReport(other.err, "Read beyond end of file\\.");
  EXPECT_EQ(other.err, normal.err);
  EXPECT_EQ(other.exitCode, 1);
}

TEST(LinuxUnsanitized, ReportWithoutProcIsTheSame) {
  if (UnderWine()) GTEST_SKIP() << "Wine itself needs /proc";
  if (ProgramIsSanitized()) GTEST_SKIP() << "the sanitizers' run-time needs /proc itself";
  if (std::system("unshare -m sh -c 'umount -l /proc' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "this machine cannot unmount /proc in a private mount namespace (unshare -m)";
  }
  const RunResult normal = RunProgram({});
  const RunResult withoutProc = RunProgram(
      {.wrapper = {"unshare", "-m", "sh", "-c", "umount -l /proc && exec \"$0\" \"$@\""}});
  ExpectReport(withoutProc.err, "Read beyond end of file\\.");
  EXPECT_EQ(withoutProc.err, normal.err);
  EXPECT_EQ(withoutProc.exitCode, 1);
}

TEST(LinuxHostile, DeletedExecutableKeepsItsName) {
  if (UnderWine()) GTEST_SKIP() << "under Wine the executable is Wine's, not the program's";
  if (UnderEmulator()) GTEST_SKIP() << "under an emulator the executable is the emulator's";
  if (access("/proc/self/exe", F_OK) != 0) GTEST_SKIP() << "no /proc to see the program start";
  const RunResult normal = RunProgram({});
  // Started by its path, and through a descriptor, where the program asks
  // /proc for its file's name (which then ends in " (deleted)").
  for (const int throughDescriptor : {-1, 3}) {
    const std::string copy = CopyOfProgram(ProgramFileName());
    // Deleted once it runs, while it waits for input that has not come yet.
    const auto deleteOnceStarted = [&copy](pid_t child) {
      const std::string exe = "/proc/" + std::to_string(child) + "/exe";
      for (int tries = 0; tries < 1000; ++tries) {
        std::error_code error;
        if (std::filesystem::read_symlink(exe, error) == copy) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::filesystem::remove(copy);
    };
    const RunResult deleted = RunProgram(
        {.program = copy, .throughDescriptor = throughDescriptor, .onStart = deleteOnceStarted});
    const bool stillThere = std::filesystem::exists(copy);
    RemoveCopy(copy);
    EXPECT_FALSE(stillThere) << "through descriptor: " << throughDescriptor;
    EXPECT_EQ(deleted.err, normal.err) << "through descriptor: " << throughDescriptor;
    EXPECT_EQ(deleted.exitCode, 1);
  }
}

// A file may be named as /proc shows one that is gone: the name stays whole
// while the file is there.
TEST(LinuxHostile, FileNamedAsDeletedKeepsItsWholeName) {
  if (UnderWine()) GTEST_SKIP() << "under Wine the executable is Wine's, not the program's";
  if (UnderEmulator()) GTEST_SKIP() << "under an emulator the executable is the emulator's";
  if (access("/proc/self/exe", F_OK) != 0) GTEST_SKIP() << "no /proc to tell the file";
  const std::string copy = CopyOfProgram("x (deleted)");
  const RunResult started = RunProgram({.program = copy, .throughDescriptor = 3});
  RemoveCopy(copy);
  EXPECT_EQ(started.err.substr(0, started.err.find(" at ")),
            "Exception EInOutError in module x (deleted)");
  EXPECT_EQ(started.exitCode, 1);
}

struct SmallStackCase {
  std::string input;
  Output out;
  std::string expectedOut;
  std::string message;  // empty for a normal run
  long stackKiB = 32;
};

void PrintTo(const SmallStackCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.input) << (c.message.empty() ? " normal" : " failing") << " in "
      << c.stackKiB << " KiB";
}

class LinuxSmallStackTest : public testing::TestWithParam<SmallStackCase> {};

TEST_P(LinuxSmallStackTest, EndsAsWithAnyStack) {
  if (UnderWine()) GTEST_SKIP() << "Wine gives the program a stack of its own making";
  if (UnderEmulator()) GTEST_SKIP() << "an emulator gives the program a stack of its own making";
  const SmallStackCase& c = GetParam();
  if (ProgramIsSanitized() && c.stackKiB < 32) {
    GTEST_SKIP() << "the sanitizers' run-time needs more stack than the program's own least";
  }
  if (StartedByTheLoader(ProgramPath()) && c.stackKiB < 32) {
    GTEST_SKIP() << "the dynamic loader needs more stack than the static program's least "
                    "(16 KiB failed about one run in five here)";
  }
  const RunResult result =
      RunProgram({.input = c.input, .out = c.out, .stackLimit = c.stackKiB * 1024});
  EXPECT_EQ(result.signal, 0);
  EXPECT_SAME_BYTES(result.out, c.expectedOut);
  if (c.message.empty()) {
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.exitCode, 1);
    ExpectReport(result.err, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxSmallStackTest,
    testing::Values(SmallStackCase{"3\n", Output::Pipe, Prompt + Print(3), ""},
                    SmallStackCase{"", Output::Pipe, Prompt, "Read beyond end of file\\."},
                    SmallStackCase{"3\n", Output::DevFull, "", "I/O error 112\\."}));

// The least in which a normal run of the static program always fits here
// (its start-up needs most of it): a failure must fit too.
INSTANTIATE_TEST_SUITE_P(
    Unsanitized, LinuxSmallStackTest,
    testing::Values(SmallStackCase{"3\n", Output::Pipe, Prompt + Print(3), "", 16},
                    SmallStackCase{"", Output::Pipe, Prompt, "Read beyond end of file\\.", 16},
                    SmallStackCase{"3\n", Output::DevFull, "", "I/O error 112\\.", 16}));

}  // namespace
}  // namespace blackbox
