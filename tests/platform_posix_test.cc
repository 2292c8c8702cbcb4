// The POSIX platform's answers that no black-box run can reach, and its
// loops over the system's read and write, driven by scripted results.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/auxv.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/io_error.h"
#include "platform/platform.h"

namespace {

// A descriptor no real file has: the calls on it are answered from
// `Results` (bytes taken or given, or -errno), and every other call goes to
// the system, so that the test runner's own output is untouched.
constexpr int ScriptedDescriptor = 1000;

std::deque<long> Results;
std::vector<std::string> WritesGiven;  // the bytes each scripted write was given
std::vector<std::size_t> ReadsAsked;   // the size each scripted read asked for

long NextResult() {
  if (Results.empty()) return -EIO;
  const long result = Results.front();
  Results.pop_front();
  return result;
}

}  // namespace

// The C library's calls, as the platform layer linked into this test sees them.
extern "C" ssize_t write(int descriptor, const void* bytes, size_t size) {
  if (descriptor != ScriptedDescriptor) return syscall(SYS_write, descriptor, bytes, size);
  // Kept short: a write asked for with a size that has wrapped round must
  // fail the test, not the test runner.
  WritesGiven.emplace_back(static_cast<const char*>(bytes), std::min<size_t>(size, 64));
  const long result = NextResult();
  if (result >= 0) return result;
  errno = static_cast<int>(-result);
  return -1;
}

// A scripted read into `buffer` of `size`: the count the script gives, whose
// bytes fill no more than the buffer, or -1 with its errno.
long ScriptedRead(void* buffer, std::size_t size) {
  ReadsAsked.push_back(size);
  const long result = NextResult();
  if (result < 0) {
    errno = static_cast<int>(-result);
    return -1;
  }
  std::memset(buffer, 'x', std::min(static_cast<std::size_t>(result), size));
  return result;
}

extern "C" ssize_t read(int descriptor, void* buffer, size_t size) {
  if (descriptor != ScriptedDescriptor) return syscall(SYS_read, descriptor, buffer, size);
  return ScriptedRead(buffer, size);
}

// The type of socket descriptor 0 poses as, SOCK_STREAM, SOCK_DGRAM or
// SOCK_SEQPACKET, its messages' lengths taken from `Results`; 0 while it is
// whatever the test runner was given.
int InputSocketType = 0;

template <typename Function>
Function* Next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// Descriptor 0 is open while it poses as a socket, whatever the test runner
// was given (ctest may give none).
extern "C" int fcntl(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (descriptor == 0 && InputSocketType != 0 && command == F_GETFD) return 0;
  return Next<int(int, int, ...)>("fcntl")(descriptor, command, argument);
}

extern "C" int fstat(int descriptor, struct stat* status) {
  if (descriptor != 0 || InputSocketType == 0) {
    return Next<int(int, struct stat*)>("fstat")(descriptor, status);
  }
  *status = {};
  status->st_mode = S_IFSOCK;
  return 0;
}

extern "C" int getsockopt(int descriptor, int level, int name, void* value, socklen_t* length) {
  if (descriptor != 0 || InputSocketType == 0) {
    return Next<int(int, int, int, void*, socklen_t*)>("getsockopt")(descriptor, level, name, value,
                                                                     length);
  }
  std::memcpy(value, &InputSocketType, sizeof InputSocketType);
  *length = sizeof InputSocketType;
  return 0;
}

// A message longer than the buffer is cut to it, and says so.
extern "C" ssize_t recvmsg(int descriptor, msghdr* message, int flags) {
  if (descriptor != 0 || InputSocketType == 0) {
    return Next<ssize_t(int, msghdr*, int)>("recvmsg")(descriptor, message, flags);
  }
  const std::size_t size = message->msg_iov[0].iov_len;
  const long result = ScriptedRead(message->msg_iov[0].iov_base, size);
  if (result < 0) return -1;
  const std::size_t count = std::min(static_cast<std::size_t>(result), size);
  message->msg_flags = count < static_cast<std::size_t>(result) ? MSG_TRUNC : 0;
  return static_cast<ssize_t>(count);
}

// Whether the C library's signal() refuses every change, as under a sandbox
// that filters the calls that change a signal's action.
bool SignalsRefused = false;

extern "C" sighandler_t signal(int number, sighandler_t handler) {
  if (SignalsRefused) {
    errno = EPERM;
    return SIG_ERR;
  }
  struct sigaction action {};
  struct sigaction old {};
  action.sa_handler = handler;
  if (sigaction(number, &action, &old) != 0) return SIG_ERR;
  return old.sa_handler;
}

namespace {

std::u16string Widened(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }

class ScriptedCallsTest : public testing::Test {
 protected:
  void SetUp() override {
    Results.clear();
    WritesGiven.clear();
    ReadsAsked.clear();
  }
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
  int type;
  long length;  // of the message that comes, or -errno
  bool done;
  std::int32_t code;  // when not done
};

void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << (c.type == SOCK_DGRAM ? "datagram " : "packet ") << c.length;
}

class MessageInputTest : public ScriptedCallsTest, public testing::WithParamInterface<MessageCase> {
 protected:
  void TearDown() override {
    InputSocketType = 0;
    platform::Handle handle;
    platform::StandardHandle(platform::StandardStream::Input, handle);
  }
};

// Standard input a socket that delivers messages: one that does not fit the
// read has lost its rest, so what came of it is a failed read, never input.
TEST_P(MessageInputTest, CutMessageIsAFailedRead) {
  const MessageCase& c = GetParam();
  InputSocketType = c.type;
  platform::Handle handle = -1;
  ASSERT_TRUE(platform::StandardHandle(platform::StandardStream::Input, handle));
  Results = {c.length};
  std::array<char, 128> buffer;
  std::uint32_t count = 0;
  EXPECT_EQ(platform::Read(handle, buffer.data(), 128, count), c.done);
  if (c.done) {
    EXPECT_EQ(count, static_cast<std::uint32_t>(c.length));
  } else {
    EXPECT_EQ(platform::LastError(), c.code);
  }
  EXPECT_EQ(ReadsAsked, std::vector<std::size_t>{128});
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageInputTest,
                         testing::Values(MessageCase{SOCK_SEQPACKET, 5, true, 0},
                                         MessageCase{SOCK_SEQPACKET, 128, true, 0},
                                         MessageCase{SOCK_SEQPACKET, 129, false, 234},
                                         MessageCase{SOCK_DGRAM, 130, false, 234},
                                         MessageCase{SOCK_DGRAM, -EIO, false, 31}));

struct ErrnoCase {
  int errnoValue;
  std::int32_t code;
};

void PrintTo(const ErrnoCase& c, std::ostream* os) { *os << strerrorname_np(c.errnoValue); }

class ErrnoTest : public ScriptedCallsTest, public testing::WithParamInterface<ErrnoCase> {};

// Each failure the system can give becomes the Windows code that means it.
TEST_P(ErrnoTest, FailedReadGivesTheWindowsCode) {
  Results = {-GetParam().errnoValue};
  std::array<char, 128> buffer;
  std::uint32_t count = 0;
  EXPECT_FALSE(platform::Read(ScriptedDescriptor, buffer.data(), 128, count));
  EXPECT_EQ(platform::LastError(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrnoTest,
                         testing::Values(ErrnoCase{ENOENT, 2}, ErrnoCase{EMFILE, 4},
                                         ErrnoCase{ENFILE, 4}, ErrnoCase{EACCES, 5},
                                         ErrnoCase{EPERM, 5}, ErrnoCase{EBADF, 6},
                                         ErrnoCase{EISDIR, 1}, ErrnoCase{EINVAL, 87},
                                         ErrnoCase{ENOSPC, 112}, ErrnoCase{EFBIG, 112},
                                         ErrnoCase{EPIPE, 232}, ErrnoCase{EIO, 31},
                                         ErrnoCase{EAGAIN, 31}));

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
  InputSocketType = SOCK_DGRAM;
  platform::Handle input = -1;
  if (platform::StandardHandle(platform::StandardStream::Input, input)) {
    Results = {200};
    if (!platform::Read(input, buffer.data(), 128, count)) codes.insert(platform::LastError());
  }
  InputSocketType = 0;
  platform::StandardHandle(platform::StandardStream::Input, input);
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

// A file name's bytes become text and the report's bytes again: every byte,
// unchanged, for there are no code pages here.
TEST(CodePages, EveryByteComesBackAsItWas) {
  std::array<char, 256> bytes;
  for (std::size_t byte = 0; byte < bytes.size(); ++byte) bytes[byte] = static_cast<char>(byte);
  std::array<char16_t, 256> text;
  ASSERT_EQ(platform::BytesToText(platform::AnsiCodePage(), bytes, text), 256u);
  for (std::size_t byte = 0; byte < text.size(); ++byte) EXPECT_EQ(text[byte], byte);
  std::array<char, 4 * 256> back;
  ASSERT_EQ(
      platform::TextToBytes(platform::OemCodePage, std::u16string_view(text.data(), 256), back),
      256u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
}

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
