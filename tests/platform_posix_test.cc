// The POSIX platform's answers that no black-box run can reach, and its
// loops over the system's read and write, driven by scripted results.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/auxv.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/io_error.h"
#include "expected_codes.h"
#include "platform/platform.h"
#include "platform/posix_calls.h"

namespace {

// A descriptor no real file has: the calls on it are answered from
// `Results` (bytes taken or given, or -errno), and every other call goes to
// the system, so that the test runner's own output is untouched.
constexpr int ScriptedDescriptor = 1000;

std::deque<long> Results;
std::vector<std::string> WritesGiven;  // the bytes each scripted write was given
std::vector<std::size_t> ReadsAsked;   // the size each scripted read asked for
int ScriptedFlags = 0;                 // what F_GETFL says of it: O_NONBLOCK or not
std::deque<int> PollResults;           // 1, or -errno; when empty, ready
std::vector<short> PollsAsked;         // the events each wait on it asked for

long NextResult() {
  if (Results.empty()) return -EIO;
  const long result = Results.front();
  Results.pop_front();
  return result;
}

long Failed(long result) {
  errno = static_cast<int>(-result);
  return -1;
}

// What descriptor 0 poses as, whatever the test runner was given (ctest
// may give none): a socket of `socketType` (SOCK_STREAM, SOCK_DGRAM or
// SOCK_SEQPACKET) or, with 0, a pipe; its reads are scripted as the scripted
// descriptor's, a message's length taken from `Results`.
struct PosedInput {
  bool posing = false;
  int socketType = 0;
  bool fstatFails = false;  // the system cannot say what it is
};

PosedInput Input;

bool Scripted(int descriptor) {
  return descriptor == ScriptedDescriptor || (descriptor == 0 && Input.posing);
}

// A scripted read into `buffer` of `size`: the count the script gives, whose
// bytes fill no more than the buffer, or -1 with its errno.
long ScriptedRead(void* buffer, std::size_t size) {
  ReadsAsked.push_back(size);
  const long result = NextResult();
  if (result < 0) return Failed(result);
  std::memset(buffer, 'x', std::min(static_cast<std::size_t>(result), size));
  return result;
}

// Whether signal() refuses every change, as under a sandbox that filters the
// calls that change a signal's action.
bool SignalsRefused = false;

// The path the program was started by (AT_EXECFN), the one folder that
// lies in /proc (none when empty), and what /proc says the program's file
// is, while posed: a link that cannot be read when that is empty, and the
// names that link to the file.
struct PosedStart {
  bool posing = false;
  std::string startedAs;
  std::string procFolder;
  std::string linked;
  nlink_t links = 1;
};

PosedStart Start;

}  // namespace

// The system's answers to the platform layer's calls.
namespace platform::calls {

int fcntl(int descriptor, int command) {
  if (!Scripted(descriptor)) return ::fcntl(descriptor, command);
  return command == F_GETFL ? ScriptedFlags : 0;
}

int fstat(int descriptor, struct stat& status) {
  if (descriptor != 0 || !Input.posing) return ::fstat(descriptor, &status);
  if (Input.fstatFails) return static_cast<int>(Failed(-EIO));
  status = {};
  status.st_mode = Input.socketType != 0 ? S_IFSOCK : S_IFIFO;
  return 0;
}

ssize_t read(int descriptor, void* buffer, std::size_t size) {
  if (!Scripted(descriptor)) return ::read(descriptor, buffer, size);
  return ScriptedRead(buffer, size);
}

// A message longer than the buffer is cut to it, and says so; the bytes of a
// stream socket, never.
ssize_t recvmsg(int descriptor, msghdr& message) {
  if (descriptor != 0 || !Input.posing) return ::recvmsg(descriptor, &message, 0);
  if (Input.socketType == 0) return Failed(-ENOTSOCK);
  const std::size_t size = message.msg_iov[0].iov_len;
  const long result = ScriptedRead(message.msg_iov[0].iov_base, size);
  if (result < 0) return -1;
  const std::size_t count = std::min(static_cast<std::size_t>(result), size);
  const bool cut = count < static_cast<std::size_t>(result) && Input.socketType != SOCK_STREAM;
  message.msg_flags = cut ? MSG_TRUNC : 0;
  return static_cast<ssize_t>(count);
}

ssize_t write(int descriptor, const void* bytes, std::size_t size) {
  if (descriptor != ScriptedDescriptor) return ::write(descriptor, bytes, size);
  // Kept short: a write asked for with a size that has wrapped round must
  // fail the test, not the test runner.
  WritesGiven.emplace_back(static_cast<const char*>(bytes), std::min<std::size_t>(size, 64));
  const long result = NextResult();
  return result >= 0 ? result : Failed(result);
}

int poll(pollfd& descriptor, int timeout) {
  if (!Scripted(descriptor.fd)) return ::poll(&descriptor, 1, timeout);
  EXPECT_EQ(timeout, -1) << "a wait with a time limit";
  PollsAsked.push_back(descriptor.events);
  if (PollResults.empty()) return 1;
  const int result = PollResults.front();
  PollResults.pop_front();
  return result >= 0 ? result : static_cast<int>(Failed(result));
}

int close(int descriptor) { return ::close(descriptor); }

sighandler_t signal(int number, sighandler_t handler) {
  if (SignalsRefused) {
    errno = EPERM;
    return SIG_ERR;
  }
  return ::signal(number, handler);
}

unsigned long getauxval(unsigned long type) {
  if (!Start.posing || type != AT_EXECFN) return ::getauxval(type);
  return reinterpret_cast<unsigned long>(Start.startedAs.c_str());
}

// As the kernel answers: at most the bytes asked for, without a terminator.
ssize_t readlink(const char* path, char* buffer, std::size_t size) {
  if (!Start.posing || std::string_view(path) != "/proc/self/exe") {
    return ::readlink(path, buffer, size);
  }
  if (Start.linked.empty()) return Failed(-ENOENT);
  const std::size_t count = std::min(size, Start.linked.size());
  std::memcpy(buffer, Start.linked.data(), count);
  return static_cast<ssize_t>(count);
}

int stat(const char* path, struct stat& status) {
  if (!Start.posing || std::string_view(path) != "/proc/self/exe") return ::stat(path, &status);
  if (Start.linked.empty()) return static_cast<int>(Failed(-ENOENT));
  status = {};
  status.st_mode = S_IFREG;
  status.st_nlink = Start.links;
  return 0;
}

int statfs(const char* path, struct statfs& status) {
  if (!Start.posing) return ::statfs(path, &status);
  status = {};
  status.f_type = path == Start.procFolder ? PROC_SUPER_MAGIC : EXT4_SUPER_MAGIC;
  return 0;
}

void exit(int code) { _exit(code); }

}  // namespace platform::calls

namespace {

std::u16string Widened(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }

// Gives standard input back as the system has it, whatever it posed as.
void StopPosing() {
  Input = {};
  platform::Handle handle;
  platform::StandardHandle(platform::StandardStream::Input, handle);
}

class ScriptedCallsTest : public testing::Test {
 protected:
  void SetUp() override {
    Results.clear();
    WritesGiven.clear();
    ReadsAsked.clear();
    ScriptedFlags = 0;
    PollResults.clear();
    PollsAsked.clear();
  }
  void TearDown() override { StopPosing(); }
};

TEST_F(ScriptedCallsTest, PartialWriteGoesOnWhereItStopped) {
  Results = {3, 5, 2};
  EXPECT_TRUE(platform::Write(ScriptedDescriptor, "abcdefghij", 10));
  EXPECT_EQ(WritesGiven, (std::vector<std::string>{"abcdefghij", "defghij", "ij"}));
}

TEST_F(ScriptedCallsTest, InterruptedWriteIsMadeAgain) {
  Results = {-EINTR, 4};
  EXPECT_TRUE(platform::Write(ScriptedDescriptor, "abcd", 4));
  EXPECT_EQ(WritesGiven, (std::vector<std::string>{"abcd", "abcd"}));
}

struct FailedWriteCase {
  std::deque<long> results;
  std::int32_t code;
  std::size_t calls;
};

void PrintTo(const FailedWriteCase& c, std::ostream* os) {
  *os << "results "
      << testing::PrintToString(std::vector<long>(c.results.begin(), c.results.end()));
}

class FailedWriteTest : public ScriptedCallsTest,
                        public testing::WithParamInterface<FailedWriteCase> {};

// A write that takes nothing, or claims more than it was given, fails at
// once: going on would take nothing for ever, or hand over memory past the
// bytes given.
TEST_P(FailedWriteTest, EndsWithItsCode) {
  const FailedWriteCase& c = GetParam();
  Results = c.results;
  EXPECT_FALSE(platform::Write(ScriptedDescriptor, "abcdefgh", 8));
  EXPECT_EQ(platform::LastError(), c.code);
  EXPECT_EQ(WritesGiven.size(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedWriteTest,
                         testing::Values(FailedWriteCase{{0}, 29, 1}, FailedWriteCase{{9}, 29, 1},
                                         FailedWriteCase{{127}, 29, 1},
                                         FailedWriteCase{{3, 6}, 29, 2},
                                         FailedWriteCase{{-ENOSPC}, 112, 1},
                                         FailedWriteCase{{4, -EPIPE}, 232, 2}));

TEST_F(ScriptedCallsTest, InterruptedReadIsMadeAgain) {
  Results = {-EINTR, -EINTR, 5};
  std::array<char, 128> buffer;
  std::uint32_t count = 0;
  EXPECT_TRUE(platform::Read(ScriptedDescriptor, buffer.data(), 128, count));
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(ReadsAsked, (std::vector<std::size_t>{128, 128, 128}));
}

struct ReadCase {
  std::deque<long> results;
  bool done;
  std::uint32_t count;  // when done
  std::int32_t code;    // when not
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << "results "
      << testing::PrintToString(std::vector<long>(c.results.begin(), c.results.end()));
}

class ReadCountTest : public ScriptedCallsTest, public testing::WithParamInterface<ReadCase> {};

// A count above the size asked is no answer a read can give: going on by it
// would take memory past the buffer.
TEST_P(ReadCountTest, IsTakenOnlyUpToTheSizeAsked) {
  const ReadCase& c = GetParam();
  Results = c.results;
  std::array<char, 128> buffer;
  std::uint32_t count = 0;
  EXPECT_EQ(platform::Read(ScriptedDescriptor, buffer.data(), 128, count), c.done);
  if (c.done) {
    EXPECT_EQ(count, c.count);
  } else {
    EXPECT_EQ(platform::LastError(), c.code);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadCountTest,
                         testing::Values(ReadCase{{128}, true, 128, 0}, ReadCase{{0}, true, 0, 0},
                                         ReadCase{{129}, false, 0, 30},
                                         ReadCase{{669450}, false, 0, 30}));

struct MessageCase {
  int type;     // of socket; 0 for a pipe
  long length;  // of the message that comes, or -errno
  bool done;
  std::int32_t code = 0;    // when not done
  bool fstatFails = false;  // the system cannot say what standard input is
};

void PrintTo(const MessageCase& c, std::ostream* os) {
  const std::map<int, const char*> names = {
      {0, "pipe"}, {SOCK_STREAM, "stream"}, {SOCK_DGRAM, "datagram"}, {SOCK_SEQPACKET, "packet"}};
  *os << names.at(c.type) << " " << c.length << (c.fstatFails ? " unknown" : "");
}

class MessageInputTest : public ScriptedCallsTest,
                         public testing::WithParamInterface<MessageCase> {};

// Standard input a socket that delivers messages: one that does not fit the
// read has lost its rest, so what came of it is a failed read, never input.
// Where the system cannot say what standard input is, it is read as a socket
// all the same, and a cut message is no input either.
TEST_P(MessageInputTest, CutMessageIsAFailedRead) {
  const MessageCase& c = GetParam();
  Input = {.posing = true, .socketType = c.type, .fstatFails = c.fstatFails};
  platform::Handle handle = -1;
  ASSERT_TRUE(platform::StandardHandle(platform::StandardStream::Input, handle));
  Results = {c.length};
  std::array<char, 128> buffer;
  std::uint32_t count = 0;
  EXPECT_EQ(platform::Read(handle, buffer.data(), 128, count), c.done);
  if (c.done) {
    EXPECT_EQ(count, std::min<long>(c.length, 128));
  } else {
    EXPECT_EQ(platform::LastError(), c.code);
  }
  EXPECT_EQ(ReadsAsked, std::vector<std::size_t>{128});
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageInputTest,
                         testing::Values(MessageCase{SOCK_SEQPACKET, 5, true},
                                         MessageCase{SOCK_SEQPACKET, 128, true},
                                         MessageCase{SOCK_SEQPACKET, 129, false, 234},
                                         MessageCase{SOCK_DGRAM, 130, false, 234},
                                         MessageCase{SOCK_DGRAM, -EIO, false, 31},
                                         // A stream's bytes are never cut.
                                         MessageCase{SOCK_STREAM, 130, true},
                                         MessageCase{SOCK_DGRAM, 200, false, 234, true},
                                         MessageCase{SOCK_DGRAM, 5, true, 0, true},
                                         // No socket after all: read as a pipe is.
                                         MessageCase{0, 5, true, 0, true}));

// The code a read that fails with `error` gives.
std::int32_t CodeOfAFailedRead(int error) {
  Results = {-error};
  std::array<char, 128> buffer;
  std::uint32_t count = 0;
  EXPECT_FALSE(platform::Read(ScriptedDescriptor, buffer.data(), 128, count)) << error;
  return platform::LastError();
}

// Each failure the system can give becomes the Windows code that means it:
// the expected table, row for row, and the general failure for every other
// errno, so that a code given to an errno in the program and not there fails
// as much as one given there and not here. (EINTR and EAGAIN are no
// failures: the read is made again.)
TEST_F(ScriptedCallsTest, FailedReadGivesTheWindowsCodeOfItsErrno) {
  for (int error = 1; error < 134; ++error) {
    if (error == EINTR || error == EAGAIN) continue;
    EXPECT_EQ(CodeOfAFailedRead(error), expected::CodeOfErrno(error)) << strerrorname_np(error);
  }
}

struct WaitCase {
  std::string name;
  int flags;                 // of the descriptor, as F_GETFL would give them by now
  std::deque<long> results;  // of the reads, or the writes
  std::deque<int> polls;     // of the waits
  bool done;                 // with 5 bytes, or all of them
  std::int32_t code = 0;     // when not done
  std::size_t waits = 0;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitTest : public ScriptedCallsTest, public testing::WithParamInterface<WaitCase> {};

// A descriptor that was not ready (EAGAIN) is waited on until it is, as a
// blocking one waits in the call itself, whatever its flag says by then: a
// parent or a sibling that shares it may switch O_NONBLOCK on and off at any
// moment. Only a wait that fails is a failure, with the wait's own code.
TEST_P(WaitTest, ReadWaitsUntilTheInputIsReady) {
  const WaitCase& c = GetParam();
  ScriptedFlags = c.flags;
  Results = c.results;
  PollResults = c.polls;
  std::array<char, 128> buffer;
  std::uint32_t count = 0;
  EXPECT_EQ(platform::Read(ScriptedDescriptor, buffer.data(), 128, count), c.done);
  if (c.done) {
    EXPECT_EQ(count, 5u);
  } else {
    EXPECT_EQ(platform::LastError(), c.code);
  }
  EXPECT_EQ(PollsAsked, std::vector<short>(c.waits, POLLIN));
}

TEST_P(WaitTest, WriteWaitsUntilTheOutputIsReady) {
  const WaitCase& c = GetParam();
  ScriptedFlags = c.flags;
  Results = c.results;
  PollResults = c.polls;
  EXPECT_EQ(platform::Write(ScriptedDescriptor, "abcde", 5), c.done);
  EXPECT_EQ(PollsAsked, std::vector<short>(c.waits, POLLOUT));
  if (c.done) {
    EXPECT_EQ(WritesGiven.back(), "abcde");
  } else {
    EXPECT_EQ(platform::LastError(), c.code);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitTest,
    testing::Values(WaitCase{"NotReadyTwice", O_NONBLOCK, {-EAGAIN, -EAGAIN, 5}, {}, true, 0, 2},
                    WaitCase{"WaitInterrupted", O_NONBLOCK, {-EAGAIN, 5}, {-EINTR, 1}, true, 0, 2},
                    WaitCase{"WaitFailed", O_NONBLOCK, {-EAGAIN, 5}, {-EINVAL}, false, 87, 1},
                    // The flag switched off after the call said "not ready".
                    WaitCase{"FlagSwitchedOff", 0, {-EAGAIN, 5}, {}, true, 0, 1},
                    WaitCase{
                        "FlagSwitchedOffTwice", O_APPEND, {-EAGAIN, -EAGAIN, 5}, {}, true, 0, 2},
                    WaitCase{"WaitFailedWithTheFlagOff", 0, {-EAGAIN, 5}, {-EBADF}, false, 6, 1}),
    [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// A write into a pipe whose reader has gone, or past the file-size limit,
// must fail with its error rather than end the process: the signals are
// ignored, or blocked where ignoring them is refused.
class PrepareProcessTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    sigprocmask(SIG_SETMASK, nullptr, &mask_);
    sigaction(SIGPIPE, nullptr, &pipe_);
    sigaction(SIGXFSZ, nullptr, &fileSize_);
  }
  void TearDown() override {
    SignalsRefused = false;
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
    sigaction(SIGPIPE, &pipe_, nullptr);
    sigaction(SIGXFSZ, &fileSize_, nullptr);
  }

 private:
  sigset_t mask_{};
  struct sigaction pipe_ {};
  struct sigaction fileSize_ {};
};

TEST_P(PrepareProcessTest, SignalsOfFailedWritesCannotEndTheProcess) {
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  SignalsRefused = GetParam();
  platform::PrepareProcess();
  SignalsRefused = false;
  sigset_t blocked;
  sigprocmask(SIG_SETMASK, nullptr, &blocked);
  for (const int number : {SIGPIPE, SIGXFSZ}) {
    struct sigaction action {};
    sigaction(number, nullptr, &action);
    EXPECT_TRUE(action.sa_handler == SIG_IGN || sigismember(&blocked, number) == 1)
        << strsignal(number);
  }
}

INSTANTIATE_TEST_SUITE_P(IgnoringRefused, PrepareProcessTest, testing::Bool());

// The codes a report can give on Linux, each brought about here: every
// errno a read can fail with, a write that takes nothing, a read that claims
// too much, a cut message, and the streams' own codes.
std::set<std::int32_t> CodesTheProgramGives() {
  std::set<std::int32_t> codes{ReadBeyondEnd, InputNotOpened, OutputNotOpened};
  std::array<char, 128> buffer;
  std::uint32_t count = 0;
  for (int error = 1; error < 134; ++error) {
    Results = {-error};
    if (!platform::Read(ScriptedDescriptor, buffer.data(), 128, count)) {
      codes.insert(platform::LastError());
    }
  }
  Results = {0};
  if (!platform::Write(ScriptedDescriptor, "x", 1)) codes.insert(platform::LastError());
  Results = {129};
  if (!platform::Read(ScriptedDescriptor, buffer.data(), 128, count)) {
    codes.insert(platform::LastError());
  }
  Input = {.posing = true, .socketType = SOCK_DGRAM};
  platform::Handle input = -1;
  if (platform::StandardHandle(platform::StandardStream::Input, input)) {
    Results = {200};
    if (!platform::Read(input, buffer.data(), 128, count)) codes.insert(platform::LastError());
  }
  StopPosing();
  return codes;
}

std::string TextOf(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The codes in the README's table of the codes on Linux: its rows "| N |".
std::set<std::int32_t> CodesOfTheReadme() {
  const std::string text = TextOf(MATICE_SOURCE_DIR "/README.md");
  std::set<std::int32_t> codes;
  const std::size_t table = text.find("| code | on Linux |");
  std::istringstream lines(text.substr(table == std::string::npos ? text.size() : table));
  std::string line;
  std::getline(lines, line);  // the heading
  std::getline(lines, line);  // its rule
  std::smatch row;
  while (std::getline(lines, line) &&
         std::regex_search(line, row, std::regex(R"(^\| (-?\d+) \|)"))) {
    codes.insert(std::stoi(row[1]));
  }
  return codes;
}

// The codes the manual page lists under DIAGNOSTICS: ".TP" then ".B N".
std::set<std::int32_t> CodesOfTheManualPage() {
  const std::string text = TextOf(MATICE_SOURCE_DIR "/doc/matice.1");
  const std::size_t start = text.find(".SH DIAGNOSTICS");
  const std::size_t end = text.find(".SH ", start + 1);
  const std::string section = text.substr(start, end - start);
  std::set<std::int32_t> codes;
  const std::regex entry(R"(\.TP\n\.B (-?\d+)\n)");
  for (auto at = std::sregex_iterator(section.begin(), section.end(), entry);
       at != std::sregex_iterator(); ++at) {
    codes.insert(std::stoi((*at)[1]));
  }
  return codes;
}

class DocumentedCodesTest : public ScriptedCallsTest {};

// The code tables of the README and of the manual page are the program's:
// a code in a table that the program never gives, or one it gives that a
// table lacks, is a document that no longer holds.
TEST_F(DocumentedCodesTest, AreTheOnesTheProgramGives) {
  const std::set<std::int32_t> program = CodesTheProgramGives();
  EXPECT_EQ(CodesOfTheReadme(), program) << "README.md, the table of the codes on Linux";
  EXPECT_EQ(CodesOfTheManualPage(), program) << "doc/matice.1, DIAGNOSTICS";
}

std::u16string TextFromBytes(std::string_view bytes) {
  std::vector<char16_t> text(bytes.size());
  text.resize(platform::BytesToText(platform::AnsiCodePage(), bytes, text));
  return {text.begin(), text.end()};
}

std::string BytesFromText(std::u16string_view text) {
  std::string bytes(4 * text.size(), '\0');
  bytes.resize(platform::TextToBytes(platform::OemCodePage, text, bytes));
  return bytes;
}

struct TextCase {
  std::string bytes;
  std::u16string text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << testing::PrintToString(c.bytes); }

class CodePageTest : public testing::TestWithParam<TextCase> {};

// Bytes are UTF-8 here, as file names are: a character becomes its code
// units, and a byte that is no part of a character becomes a unit that is
// none either (a low surrogate alone, U+DC80 to U+DCFF). Both come back as
// the bytes they were.
TEST_P(CodePageTest, BytesAreUtf8AndComeBackAsTheyWere) {
  EXPECT_EQ(TextFromBytes(GetParam().bytes), GetParam().text);
  EXPECT_EQ(BytesFromText(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageTest,
    testing::Values(TextCase{"matice", u"matice"}, TextCase{"matice-\xC4\x8D", u"matice-\u010D"},
                    TextCase{"\xC2\x9B\xC2\x85", u"\u009B\u0085"},
                    TextCase{"\xE2\x82\xAC", u"\u20AC"},
                    TextCase{"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                    // A byte alone, a sequence cut short, a continuation
                    // alone, an overlong form, a surrogate, and a code point
                    // beyond U+10FFFF.
                    TextCase{"\x9B\x85\xFF", u"\xDC9B\xDC85\xDCFF"}, TextCase{"\xC4", u"\xDCC4"},
                    TextCase{"\xE2\x82x", u"\xDCE2\xDC82x"}, TextCase{"\xC0\xAF", u"\xDCC0\xDCAF"},
                    TextCase{"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
                    TextCase{"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
                    // The bounds: the last unit of two bytes and the first of
                    // three, the last continuation byte, the last lead byte
                    // and those after it, which begin nothing.
                    TextCase{"\xDF\xBF\xE0\xA0\x80", u"\u07FF\u0800"},
                    TextCase{"\xC2\xBF\xEF\xBF\xBD", u"\u00BF\uFFFD"},
                    TextCase{"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
                    TextCase{"\xF5\x80\x80\x80\xF7\xBF", u"\xDCF5\xDC80\xDC80\xDC80\xDCF7\xDCBF"}));

// Every sequence of bytes comes back as it was, here all 256 in a row.
TEST(CodePages, EveryByteComesBackAsItWas) {
  std::string bytes(256, '\0');
  for (std::size_t byte = 0; byte < bytes.size(); ++byte) bytes[byte] = static_cast<char>(byte);
  EXPECT_EQ(BytesFromText(TextFromBytes(bytes)), bytes);
}

// A unit that no bytes give (a surrogate alone, but for those that stand
// for a byte) becomes '?'.
TEST(CodePages, UnitThatNoBytesGiveIsAQuestionMark) {
  EXPECT_EQ(BytesFromText(u"a\xD83D"
                          u"b\xDC7F"
                          u"c\xDE00"),
            "a?b?c?");
}

struct StartCase {
  std::string startedAs;
  std::string procFolder;  // the folder that lies in /proc; none when empty
  std::string linked;      // what /proc says the program's file is; empty: it cannot say
  std::string path;        // that the program names itself by
  nlink_t links = 1;       // the names that link to the file; none once it is gone
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.startedAs) << " linked to "
      << testing::PrintToString(c.linked.substr(0, 40)) << " with " << c.links << " names";
}

class StartedPathTest : public testing::TestWithParam<StartCase> {
 protected:
  void TearDown() override { Start = {}; }
};

// The program names itself by the path it was started by; one started
// through an entry of /proc (a descriptor's, as /dev/fd/N, or another
// process's executable), whatever the path's spelling, by the file /proc
// says the entry stands for, when /proc can say it whole. " (deleted)" goes
// only when the file is gone.
TEST_P(StartedPathTest, NamesTheProgramByItsFile) {
  const StartCase& c = GetParam();
  Start = {.posing = true,
           .startedAs = c.startedAs,
           .procFolder = c.procFolder,
           .linked = c.linked,
           .links = c.links};
  std::array<char16_t, 8192> path;
  const platform::Module module = platform::ModuleOfAddress(&path, path);
  ASSERT_TRUE(module.found);
  EXPECT_EQ(std::u16string_view(path.data(), module.pathLength), Widened(c.path));
}

const std::string Linked = "/opt/matice/bin/matice";
const std::string Deleted = Linked + " (deleted)";
const std::string FullLink = "/" + std::string(4094, 'd') + "/m";  // 4,097 bytes

INSTANTIATE_TEST_SUITE_P(
    Cases, StartedPathTest,
    testing::Values(
        StartCase{"/usr/bin/matice", "", Linked, "/usr/bin/matice"},
        StartCase{"/dev/fd/3", "/dev/fd", Linked, Linked},
        StartCase{"/proc/self/fd/3", "/proc/self/fd", Linked, Linked},
        StartCase{"/proc/4242/task/4243/fd/3", "/proc/4242/task/4243/fd", Linked, Linked},
        StartCase{"//proc/self/fd/3", "//proc/self/fd", Linked, Linked},
        StartCase{"/dev/./fd/3", "/dev/./fd", Linked, Linked},
        StartCase{"/proc/4242/exe", "/proc/4242", Linked, Linked},
        StartCase{"exe", ".", Linked, Linked}, StartCase{"/exe", "/", Linked, Linked},
        // A folder elsewhere is no entry of /proc, whatever its path.
        StartCase{"/tmp/dev/fd/3", "/dev/fd", Linked, "/tmp/dev/fd/3"},
        // A file that is gone, and one named so.
        StartCase{"/dev/fd/10", "/dev/fd", Deleted, Linked, 0},
        StartCase{"/dev/fd/10", "/dev/fd", Deleted, Deleted, 1},
        // /proc cannot say, or cannot say it whole: the file's
        // name would be cut off.
        StartCase{"/dev/fd/3", "/dev/fd", "", "/dev/fd/3"},
        StartCase{"/dev/fd/3", "/dev/fd", FullLink.substr(0, 4096), "/dev/fd/3"},
        StartCase{"/dev/fd/3", "/dev/fd", FullLink.substr(0, 4095), FullLink.substr(0, 4095)}));

TEST(ModuleOfAddress, NamesThePathTheProgramWasStartedBy) {
  const std::string_view started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  std::array<char16_t, 4096> path;
  const auto* code = reinterpret_cast<const void*>(&platform::Exit);
  const platform::Module module = platform::ModuleOfAddress(code, path);
  ASSERT_TRUE(module.found);
  EXPECT_EQ(std::u16string_view(path.data(), module.pathLength), Widened(started));
  EXPECT_NE(module.loadAddress, 0u);
  EXPECT_LT(module.loadAddress, reinterpret_cast<std::uintptr_t>(code));
}

TEST(ModuleOfAddress, PathLongerThanTheBufferKeepsItsFileName) {
  const std::string_view started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  std::array<char16_t, 8> path;
  const platform::Module module = platform::ModuleOfAddress(&path, path);
  ASSERT_TRUE(module.found);
  ASSERT_GT(started.size(), path.size());
  EXPECT_EQ(std::u16string_view(path.data(), module.pathLength),
            Widened(started.substr(started.size() - 8)));
}

}  // namespace
