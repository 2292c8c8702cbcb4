#include "blackbox/program_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace blackbox {
namespace {

std::string Program;
std::string Launcher;
std::string Emulator;
std::string Objdump;
std::string OutOfMemoryAtStart;
bool Sanitized = false;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string TempFolder() {
  const std::string dir = Environment("TMPDIR");
  return dir.empty() ? "/tmp" : dir;
}

// A descriptor that is closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : descriptor_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }

  [[nodiscard]] int Get() const { return descriptor_; }
  [[nodiscard]] bool Open() const { return descriptor_ >= 0; }
  int Release() { return std::exchange(descriptor_, -1); }
  void Reset(int descriptor = -1) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = descriptor;
  }

 private:
  int descriptor_ = -1;
};

// A temporary file of a unique name (mkstemp), removed when it goes.
class TempFile {
 public:
  explicit TempFile(const std::string& what) {
    std::string pattern = TempFolder() + "/matice-blackbox-" + what + "-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) throw std::runtime_error("mkstemp " + pattern);
    close(descriptor);
    path_ = pattern;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { std::remove(path_.c_str()); }

  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A pipe: the end the program gets and the end the tests keep.
struct Pipe {
  Descriptor read, write;
};

Pipe MakePipe() {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe");
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

// The two ends of a socket, as a pipe's: the first is the program's.
Pipe MakeSocketPair(int type) {
  int ends[2];
  if (socketpair(AF_UNIX, type, 0, ends) != 0) throw std::runtime_error("socketpair");
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

bool IsSocket(Input in) { return in == Input::PacketSocket || in == Input::DatagramSocket; }

// Whether the program has taken everything written to it: on a pipe, what
// lies in it; on a socket, what was sent and not yet received.
bool AllTaken(const Descriptor& writeEnd, bool socket) {
  int unread = 0;
  return ioctl(writeEnd.Get(), socket ? SIOCOUTQ : FIONREAD, &unread) == 0 && unread == 0;
}

// Whether the process sleeps in a system call, waiting (its state in
// /proc/PID/stat is S), or has ended.
bool SleepsOrEnded(pid_t process) {
  std::ifstream file("/proc/" + std::to_string(process) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return true;
  const std::size_t name = stat.rfind(')');
  return name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] != 'R';
}

// Appends what can be read now, and closes the descriptor at its end.
void Drain(Descriptor& descriptor, std::string& bytes) {
  char buffer[65536];
  while (descriptor.Open()) {
    const ssize_t count = read(descriptor.Get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return;
    if (count <= 0) {
      descriptor.Reset();
      return;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

// The tests' ends of the program's standard streams (closed where the
// stream is not a pipe).
struct Streams {
  Descriptor in, out, err;
};

// How the program ended, the most memory it held, and the write calls it
// made.
struct Ending {
  int status = 0;
  rusage usage{};
  long writeCalls = -1;
};

// The write calls a process that has ended and is not yet reaped made, as
// the kernel counts them (/proc/PID/io, syscw); -1 where it cannot say.
long WriteCallsOf(pid_t process) {
  std::ifstream io("/proc/" + std::to_string(process) + "/io");
  for (std::string line; std::getline(io, line);) {
    if (line.starts_with("syscw: ")) return std::stol(line.substr(7));
  }
  return -1;
}

// How long a run may take before it is taken for one that never ends. A
// program started under Wine, and 32-bit Wine under an emulator, can take
// minutes to start on a busy machine: a short limit would end runs that
// were only slow.
constexpr int DeadlineMinutes = 20;

// Feeds the program its input as it takes it and gathers its output, until
// the program has ended. The output is gathered until then, not until the
// pipes close: under Wine, services the program starts may keep them open.
// The repeated part of the input is made a block at a time, never whole.
Ending Exchange(pid_t child, const RunOptions& options, Streams streams, RunResult& result) {
  for (const Descriptor* descriptor : {&streams.in, &streams.out, &streams.err}) {
    if (descriptor->Open()) {
      fcntl(descriptor->Get(), F_SETFL, fcntl(descriptor->Get(), F_GETFL) | O_NONBLOCK);
    }
  }
  Ending ending;
  std::string pending;
  std::size_t repeatsLeft = options.repeatCount;
  bool tailQueued = false;
  std::size_t laterPieces = 0;
  // A guard against a program that never ends, not a measure of speed: the
  // test then sees it ended by SIGKILL.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(DeadlineMinutes);
  bool killed = false;
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline && !killed) {
      std::fprintf(stderr, "the program had not ended after %d minutes: killed\n", DeadlineMinutes);
      kill(child, SIGKILL);
      killed = true;
    }
    // Seen to have ended before it is reaped, so that what the kernel counted
    // of it can still be read.
    siginfo_t info{};
    const bool ending_now =
        waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == child;
    if (ending_now) ending.writeCalls = WriteCallsOf(child);
    const bool ended = ending_now && wait4(child, &ending.status, 0, &ending.usage) == child;
    // A program that has not ended, nor waits, is still making its output.
    const bool inputWaits = options.inputDoesNotBlock || options.blockingSwitched;
    const bool outputWaits = options.outputDoesNotBlock || options.blockingSwitched;
    const bool waits = ended || !(inputWaits || outputWaits) || SleepsOrEnded(child);
    if (waits || !outputWaits) Drain(streams.out, result.out);
    Drain(streams.err, result.err);
    if (ended) return ending;

    while (pending.size() < 65536 && repeatsLeft > 0) {
      pending += options.repeated;
      --repeatsLeft;
    }
    if (repeatsLeft == 0 && !tailQueued) {
      pending += options.input;
      tailQueued = true;
    }
    const bool piecesLeft = laterPieces < options.laterInput.size();
    if (pending.empty() && piecesLeft && streams.in.Open() &&
        AllTaken(streams.in, IsSocket(options.in)) && (waits || !inputWaits)) {
      pending = options.laterInput[laterPieces++];
    }
    if (pending.empty() && !piecesLeft && streams.in.Open()) {
      // A datagram socket has no end of its own: an empty message says it.
      if (options.in == Input::DatagramSocket) send(streams.in.Get(), "", 0, 0);
      streams.in.Reset();
    }
    // Nothing is written while nothing is pending: on a socket, writing no
    // bytes would send an empty message.
    if (streams.in.Open() && !pending.empty()) {
      const ssize_t count = write(streams.in.Get(), pending.data(), pending.size());
      if (count > 0) pending.erase(0, static_cast<std::size_t>(count));
      // The program has stopped reading.
      if (count < 0 && errno != EAGAIN && errno != EINTR) streams.in.Reset();
    }

    // Output held back is not waited for: it would wake the wait at once.
    pollfd ready[3] = {{waits ? streams.out.Get() : -1, POLLIN, 0},
                       {streams.err.Get(), POLLIN, 0},
                       {streams.in.Get(), POLLOUT, 0}};
    poll(ready, 3, 10);
  }
}

// The bytes of a file, from `offset` on.
std::string ReadFile(const std::string& path, std::uint64_t offset = 0) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(static_cast<std::streamoff>(offset));
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The size of the file FileOver2GiB stands for, and the time of FileOf2040
// (2040-01-01, in seconds since 1970).
constexpr std::uint64_t SizeOver2GiB = 3ull << 30;
constexpr time_t TimeIn2040 = 2208988800;

// Makes the file the program's output is appended to, as the kind asks.
void PrepareOutputFile(Output out, const std::string& path) {
  if (out == Output::FileOver2GiB && truncate(path.c_str(), SizeOver2GiB) != 0) {
    throw std::runtime_error("truncate " + path);
  }
  const timespec times[2] = {{TimeIn2040, 0}, {TimeIn2040, 0}};
  if (out == Output::FileOf2040 && utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("utimensat " + path);
  }
}

// Switches a descriptor's file between blocking and not, until told to stop.
class BlockingSwitch {
 public:
  explicit BlockingSwitch(std::vector<int> descriptors) : descriptors_(std::move(descriptors)) {
    if (!descriptors_.empty()) thread_ = std::thread([this] { Run(); });
  }
  BlockingSwitch(const BlockingSwitch&) = delete;
  BlockingSwitch& operator=(const BlockingSwitch&) = delete;
  ~BlockingSwitch() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (const int descriptor : descriptors_) close(descriptor);
  }

 private:
  void Run() {
    for (bool on = true; !stop_; on = !on) {
      for (const int descriptor : descriptors_) {
        const int flags = fcntl(descriptor, F_GETFL);
        fcntl(descriptor, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
      }
    }
  }

  std::vector<int> descriptors_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

// Lines such as: write(1, "Zadej"..., 21) = 21   or   read(0, "", 128) = 0
// on any descriptor.
std::vector<SystemCall> ParseTrace(const std::string& trace) {
  static const std::regex line(R"(^(read|write)\((\d+), .*, (\d+)\) += (-?\d+))");
  std::vector<SystemCall> calls;
  std::istringstream lines(trace);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    if (!std::regex_search(text, match, line)) continue;
    const int descriptor = std::stoi(match[2]);
    calls.push_back({match[1], descriptor, std::stol(match[3]), std::stol(match[4])});
  }
  return calls;
}

// Wine writes lines of its own to standard error, each beginning "wine:".
std::string WithoutWineLines(const std::string& text) {
  static const std::regex wineLine("(^|\n)wine:[^\n]*\n");
  std::string kept = text;
  for (std::smatch match; std::regex_search(kept, match, wineLine);) {
    kept.replace(static_cast<std::size_t>(match.position(0)),
                 static_cast<std::size_t>(match.length(0)), match[1].str());
  }
  return kept;
}

int OpenOrDie(const char* path, int flags) {
  const int descriptor = open(path, flags, 0600);
  if (descriptor < 0) _exit(126);
  return descriptor;
}

// Puts `descriptor` at `target`, or closes `target` when it is -1.
void Place(int descriptor, int target) {
  if (descriptor < 0) {
    close(target);
    return;
  }
  if (descriptor != target) dup2(descriptor, target);
}

void Limit(int resource, long value) {
  const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  if (setrlimit(resource, &limit) != 0) _exit(126);
}

}  // namespace

void SetProgram(const std::string& program, const std::string& launcher, const std::string& objdump,
                const std::string& outOfMemoryAtStart) {
  Program = program;
  Launcher = launcher;
  Objdump = objdump;
  OutOfMemoryAtStart = outOfMemoryAtStart;
}

void SetSanitized(bool sanitized) { Sanitized = sanitized; }

bool ProgramIsSanitized() { return Sanitized; }

const std::string& LauncherPath() { return Launcher; }

const std::string& ObjdumpPath() { return Objdump; }

const std::string& OutOfMemoryAtStartPath() { return OutOfMemoryAtStart; }

std::string CopyOfProgram(const std::string& fileName) {
  namespace fs = std::filesystem;
  std::string pattern = TempFolder() + "/matice-blackbox-copy-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  const fs::path dir = pattern;
  const fs::path copy = dir / fileName;
  fs::copy_file(ProgramPath(), copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

void RemoveCopy(const std::string& copy) {
  std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
}

const std::string& ProgramPath() {
  if (Program.empty()) throw std::runtime_error("no program to run: give --program=PATH");
  return Program;
}

bool UnderWine() { return !Launcher.empty(); }

void SetEmulator(const std::string& emulator) { Emulator = emulator; }

const std::string& EmulatorPath() { return Emulator; }

bool UnderEmulator() { return !Emulator.empty(); }

// Whether strace can run here: it is on the PATH, and a child of this
// process may be traced (a sandbox may refuse ptrace). Asked without
// starting strace: each black-box test asks, in a process of its own.
bool StraceCanRun() {
  bool found = false;
  std::istringstream path(Environment("PATH"));
  for (std::string folder; !found && std::getline(path, folder, ':');) {
    found = access((folder + "/strace").c_str(), X_OK) == 0;
  }
  if (!found) return false;
  const pid_t child = fork();
  if (child == 0) _exit(ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::string WhyCallsCannotBeTraced() {
  if (UnderWine()) return "under Wine the system calls are Wine's, not the program's";
  if (UnderEmulator()) return "under an emulator the system calls are the emulator's";
  static const bool strace = StraceCanRun();
  return strace ? std::string() : "strace cannot run here (not on the PATH, or tracing is refused)";
}

bool CanTraceCalls() { return WhyCallsCannotBeTraced().empty(); }

int ReadsBeforeInput() {
  static const int reads = RunProgram({.input = "7\n\n", .traceCalls = true}).readsBeforeInput;
  return reads;
}

std::string ProgramFileName() {
  const std::string path = ProgramPath();
  return path.substr(path.find_last_of('/') + 1);
}

void LeaveOut(const std::string& part, const std::string& why) {
  testing::Test::RecordProperty("left_out", part + " (" + why + ")");
  std::printf("LEFT OUT: %s (%s)\n", part.c_str(), why.c_str());
}

bool StartedByTheLoader(const std::string& executable) {
  const std::string bytes = ReadFile(executable);
  const auto number = [&bytes](std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    if (at + size > bytes.size()) return value;
    const bool little = bytes[5] == 1;  // EI_DATA: ELFDATA2LSB
    for (std::size_t i = 0; i < size; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[at + (little ? size - 1 - i : i)]);
      value = value << 8 | byte;
    }
    return value;
  };
  if (bytes.size() < 64 || bytes.compare(0, 4,
                                         "\x7f"
                                         "ELF") != 0) {
    return false;
  }
  const bool wide = bytes[4] == 2;  // EI_CLASS: ELFCLASS64
  const std::uint64_t table = wide ? number(32, 8) : number(28, 4);
  const std::uint64_t entrySize = number(wide ? 54 : 42, 2);
  const std::uint64_t entries = number(wide ? 56 : 44, 2);
  constexpr std::uint64_t Interpreter = 3;  // PT_INTERP
  for (std::uint64_t entry = 0; entry < entries; ++entry) {
    if (number(table + entry * entrySize, 4) == Interpreter) return true;
  }
  return false;
}

namespace {

// The words that start the program: a wrapper, strace, the launcher, the
// program and its arguments.
std::vector<std::string> CommandWords(const RunOptions& options, const std::string& tracePath) {
  std::vector<std::string> words = options.wrapper;
  if (options.traceCalls || !options.inject.empty()) {
    // strace injects faults only into calls it traces.
    std::string traced = "read,write";
    const std::string injected = options.inject.substr(0, options.inject.find(':'));
    if (!injected.empty() && injected != "read" && injected != "write") traced += "," + injected;
    words.insert(words.end(),
                 {"strace", "-qq", "-o", tracePath, "-e", "trace=" + traced, "-e", "signal=none"});
    if (!options.inject.empty()) words.insert(words.end(), {"-e", "inject=" + options.inject});
    words.push_back("--");
  }
  if (UnderWine()) words.push_back(Launcher);
  if (UnderEmulator()) words.push_back(Emulator);
  words.push_back(options.program.empty() ? ProgramPath() : options.program);
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  return words;
}

// The program's ends of its standard streams, before they are put in place.
struct ProgramEnds {
  int in = -1, out = -1, err = -1;
};

// In the child: puts the streams at 0 to 2, sets the limits and becomes the
// program. Nothing here returns.
[[noreturn]] void BecomeProgram(const RunOptions& options, std::vector<std::string> words,
                                ProgramEnds ends) {
  signal(SIGPIPE, SIG_DFL);
  // Move everything clear of 0 to 2 first, so that no placement undoes another.
  for (int* end : {&ends.in, &ends.out, &ends.err}) {
    if (*end >= 0) *end = fcntl(*end, F_DUPFD, 10);
  }
  Place(ends.in, 0);
  Place(ends.out, 1);
  Place(options.err == Errors::SameAsOutput ? ends.out : ends.err, 2);
  for (int descriptor = 3; descriptor < 1024; ++descriptor) close(descriptor);
  if (options.fileSizeLimit >= 0) Limit(RLIMIT_FSIZE, options.fileSizeLimit);
  if (options.stackLimit >= 0) Limit(RLIMIT_STACK, options.stackLimit);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (options.throughDescriptor >= 0) {
    int file = OpenOrDie(argv[0], O_RDONLY | O_CLOEXEC);
    if (file != options.throughDescriptor) {
      if (dup3(file, options.throughDescriptor, O_CLOEXEC) < 0) _exit(126);
      close(file);
      file = options.throughDescriptor;
    }
    const std::string pid = std::to_string(getpid());
    const std::string number = std::to_string(file);
    std::string path;
    switch (options.through) {
      case Through::Execveat:
        syscall(SYS_execveat, file, "", argv.data(), environ, AT_EMPTY_PATH);
        _exit(127);
      case Through::ProcSelf: path = "/proc/self/fd/" + number; break;
      case Through::ProcPid: path = "/proc/" + pid + "/fd/" + number; break;
      case Through::ProcTask: path = "/proc/" + pid + "/task/" + pid + "/fd/" + number; break;
      case Through::DoubleSlash: path = "//proc/self/fd/" + number; break;
      case Through::DevDot: path = "/dev/./fd/" + number; break;
    }
    if (!path.empty()) execv(path.c_str(), argv.data());
    _exit(127);
  }
  execvp(argv[0], argv.data());
  _exit(127);
}

// Makes the program's end of a pipe one that does not block, and the pipe
// as small as `size` where that is not 0.
void DoesNotBlock(const Descriptor& end, int size) {
  if (!end.Open()) throw std::runtime_error("a pipe that does not block needs a pipe");
  fcntl(end.Get(), F_SETFL, fcntl(end.Get(), F_GETFL) | O_NONBLOCK);
  if (size > 0 && fcntl(end.Get(), F_SETPIPE_SZ, size) < 0) {
    throw std::runtime_error("F_SETPIPE_SZ");
  }
}

// Opens the program's ends of the streams that are not pipes; in the child.
ProgramEnds OpenProgramEnds(const RunOptions& options, const Pipe& in, const Pipe& out,
                            const Pipe& err, const std::string& inPath,
                            const std::string& outPath) {
  ProgramEnds ends;
  switch (options.in) {
    case Input::Pipe:
    case Input::PacketSocket:
    case Input::DatagramSocket: ends.in = in.read.Get(); break;
    case Input::File: ends.in = OpenOrDie(inPath.c_str(), O_RDONLY); break;
    case Input::DevNull: ends.in = OpenOrDie("/dev/null", O_RDONLY); break;
    case Input::Directory: ends.in = OpenOrDie("/", O_RDONLY | O_DIRECTORY); break;
    case Input::WriteOnlyFile: ends.in = OpenOrDie(inPath.c_str(), O_WRONLY); break;
    case Input::Closed: break;
  }
  switch (options.out) {
    case Output::Pipe:
    case Output::BrokenPipe: ends.out = out.write.Get(); break;
    case Output::File: ends.out = OpenOrDie(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC); break;
    case Output::FileOver2GiB:
    case Output::FileOf2040: ends.out = OpenOrDie(outPath.c_str(), O_WRONLY | O_APPEND); break;
    case Output::DevNull: ends.out = OpenOrDie("/dev/null", O_WRONLY); break;
    case Output::DevFull: ends.out = OpenOrDie("/dev/full", O_WRONLY); break;
    case Output::Closed: break;
  }
  if (options.err == Errors::Pipe) ends.err = err.write.Get();
  return ends;
}

// What the program left in files and in the trace, and how it ended.
void Collect(const RunOptions& options, const Ending& ending, const std::string& outPath,
             const std::string& tracePath, RunResult& result) {
  result.peakKiB = ending.usage.ru_maxrss;
  result.writeCalls = ending.writeCalls;
  if (WIFEXITED(ending.status)) result.exitCode = WEXITSTATUS(ending.status);
  if (WIFSIGNALED(ending.status)) {
    result.signal = WTERMSIG(ending.status);
    std::fprintf(stderr, "the program ended by signal %d (%s)\n", result.signal,
                 strsignal(result.signal));
  }
  if (options.out == Output::File || options.out == Output::FileOf2040) {
    result.out = ReadFile(outPath);
  }
  if (options.out == Output::FileOver2GiB) result.out = ReadFile(outPath, SizeOver2GiB);
  if (options.traceCalls || !options.inject.empty()) {
    bool inputRead = false;
    for (const SystemCall& call : ParseTrace(ReadFile(tracePath))) {
      inputRead = inputRead || (call.name == "read" && call.descriptor == 0);
      if (!inputRead && call.name == "read") ++result.readsBeforeInput;
      if (call.descriptor <= 2) result.calls.push_back(call);
    }
  }
  if (UnderWine()) {
    result.err = WithoutWineLines(result.err);
    if (options.err == Errors::SameAsOutput) result.out = WithoutWineLines(result.out);
  }
}

}  // namespace

RunResult RunProgram(const RunOptions& options) {
  // Input written to a program that has already ended must not end the tests.
  signal(SIGPIPE, SIG_IGN);
  if (options.in != Input::Pipe && (options.repeatCount > 0 || !options.laterInput.empty()) &&
      !(IsSocket(options.in) && options.repeatCount == 0)) {
    throw std::runtime_error(
        "repeated input goes through a pipe, later input through a socket too");
  }
  const TempFile inFile("in"), outFile("out"), traceFile("trace");
  if (options.in == Input::File) WriteFile(inFile.Path(), options.input);
  Pipe in, out, err;
  if (options.in == Input::Pipe) in = MakePipe();
  if (options.in == Input::PacketSocket) in = MakeSocketPair(SOCK_SEQPACKET);
  if (options.in == Input::DatagramSocket) in = MakeSocketPair(SOCK_DGRAM);
  if (options.out == Output::Pipe || options.out == Output::BrokenPipe) out = MakePipe();
  if (options.err == Errors::Pipe) err = MakePipe();
  if (options.out == Output::BrokenPipe) out.read.Reset();  // nobody will ever read
  if (options.inputDoesNotBlock) DoesNotBlock(in.read, 0);
  if (options.outputDoesNotBlock) DoesNotBlock(out.write, 4096);
  if (options.blockingSwitched &&
      (!in.read.Open() || !out.write.Open() || fcntl(out.write.Get(), F_SETPIPE_SZ, 4096) < 0)) {
    throw std::runtime_error("a sibling that switches blocking needs pipes, the output's a page");
  }
  PrepareOutputFile(options.out, outFile.Path());

  std::vector<std::string> words = CommandWords(options, traceFile.Path());
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    BecomeProgram(options, std::move(words),
                  OpenProgramEnds(options, in, out, err, inFile.Path(), outFile.Path()));
  }
  // The program's ends are the program's now; a sibling's copies of them
  // switch until the run has ended.
  const BlockingSwitch sibling(options.blockingSwitched
                                   ? std::vector<int>{dup(in.read.Get()), dup(out.write.Get())}
                                   : std::vector<int>{});
  in.read.Reset();
  out.write.Reset();
  err.write.Reset();

  if (options.onStart) options.onStart(child);
  RunResult result;
  const Ending ending =
      Exchange(child, options,
               Streams{std::move(in.write), std::move(out.read), std::move(err.read)}, result);
  Collect(options, ending, outFile.Path(), traceFile.Path(), result);
  return result;
}

}  // namespace blackbox
