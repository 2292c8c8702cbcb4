#include "blackbox/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace blackbox {
namespace {

std::string Program;
std::string Launcher;
std::string Objdump;
std::string OutOfMemoryAtStart;
bool Sanitized = false;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string TempPath(const char* what) {
  static int counter = 0;
  const std::string dir = Environment("TMPDIR").empty() ? "/tmp" : Environment("TMPDIR");
  return dir + "/matice-blackbox-" + std::to_string(getpid()) + "-" + std::to_string(counter++) +
         "-" + what;
}

// Appends what can be read now, and closes the descriptor at its end.
void Drain(int& descriptor, std::string& bytes) {
  char buffer[65536];
  while (descriptor >= 0) {
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return;
    if (count <= 0) {
      close(descriptor);
      descriptor = -1;
      return;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

// Feeds the program its input as it takes it and gathers its output, until
// the program has ended. The output is gathered until then, not until the
// pipes close: under Wine, services the program starts may keep them open.
// The repeated part of the input is made a block at a time, never whole.
void Exchange(pid_t child, const RunOptions& options, int in, int out, int err, RunResult& result,
              int& status, rusage& usage) {
  for (const int descriptor : {in, out, err}) {
    if (descriptor >= 0) fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
  }
  std::string pending;
  std::size_t repeatsLeft = options.repeatCount;
  bool tailQueued = false;
  // A guard against a program that never ends, not a measure of speed: the
  // test then sees it ended by SIGKILL.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) kill(child, SIGKILL);
    const bool ended = wait4(child, &status, WNOHANG, &usage) == child;
    Drain(out, result.out);
    Drain(err, result.err);
    if (ended) break;

    while (pending.size() < 65536 && repeatsLeft > 0) {
      pending += options.repeated;
      --repeatsLeft;
    }
    if (repeatsLeft == 0 && !tailQueued) {
      pending += options.input;
      tailQueued = true;
    }
    if (in >= 0 && pending.empty()) {
      close(in);
      in = -1;
    }
    if (in >= 0) {
      const ssize_t count = write(in, pending.data(), pending.size());
      if (count > 0) pending.erase(0, static_cast<std::size_t>(count));
      if (count < 0 && errno != EAGAIN && errno != EINTR) {  // the program has stopped reading
        close(in);
        in = -1;
      }
    }

    pollfd ready[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    poll(ready, 3, 10);
  }
  for (const int descriptor : {in, out, err}) {
    if (descriptor >= 0) close(descriptor);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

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
  const fs::path dir = TempPath("copy");
  fs::create_directories(dir);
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

std::string WhyCallsCannotBeTraced() {
  if (UnderWine()) return "under Wine the system calls are Wine's, not the program's";
  static const bool strace = std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
  return strace ? std::string() : "strace cannot run here";
}

bool CanTraceCalls() { return WhyCallsCannotBeTraced().empty(); }

std::string ProgramFileName() {
  const std::string path = ProgramPath();
  return path.substr(path.find_last_of('/') + 1);
}

RunResult RunProgram(const RunOptions& options) {
  // Input written to a program that has already ended must not end the tests.
  signal(SIGPIPE, SIG_IGN);
  RunResult result;
  const std::string inPath = TempPath("in");
  const std::string outPath = TempPath("out");
  const std::string tracePath = TempPath("trace");

  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (options.in == Input::Pipe && pipe(inPipe) != 0) throw std::runtime_error("pipe");
  if ((options.out == Output::Pipe || options.out == Output::BrokenPipe) && pipe(outPipe) != 0) {
    throw std::runtime_error("pipe");
  }
  if (options.err == Errors::Pipe && pipe(errPipe) != 0) throw std::runtime_error("pipe");
  if (options.out == Output::BrokenPipe) {
    close(outPipe[0]);  // nobody will ever read
    outPipe[0] = -1;
  }
  if (options.in != Input::Pipe && options.repeatCount > 0) {
    throw std::runtime_error("repeated input goes through a pipe");
  }
  if (options.in == Input::File) WriteFile(inPath, options.input);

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
  words.push_back(options.program.empty() ? ProgramPath() : options.program);
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    int in = -1, out = -1;
    switch (options.in) {
      case Input::Pipe:
        in = inPipe[0];
        close(inPipe[1]);
        break;
      case Input::File: in = OpenOrDie(inPath.c_str(), O_RDONLY); break;
      case Input::DevNull: in = OpenOrDie("/dev/null", O_RDONLY); break;
      case Input::Directory: in = OpenOrDie("/", O_RDONLY | O_DIRECTORY); break;
      case Input::Closed: break;
    }
    switch (options.out) {
      case Output::Pipe:
        out = outPipe[1];
        close(outPipe[0]);
        break;
      case Output::BrokenPipe: out = outPipe[1]; break;
      case Output::File: out = OpenOrDie(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC); break;
      case Output::DevNull: out = OpenOrDie("/dev/null", O_WRONLY); break;
      case Output::DevFull: out = OpenOrDie("/dev/full", O_WRONLY); break;
      case Output::Closed: break;
    }
    int err = -1;
    if (options.err == Errors::Pipe) {
      close(errPipe[0]);
      err = errPipe[1];
    }
    // Move everything clear of 0 to 2 first, so that no placement undoes another.
    if (in >= 0) in = fcntl(in, F_DUPFD, 10);
    if (out >= 0) out = fcntl(out, F_DUPFD, 10);
    if (err >= 0) err = fcntl(err, F_DUPFD, 10);
    Place(in, 0);
    Place(out, 1);
    if (options.err == Errors::SameAsOutput) {
      Place(out, 2);
    } else {
      Place(err, 2);
    }
    for (int descriptor = 3; descriptor < 1024; ++descriptor) close(descriptor);
    if (options.fileSizeLimit >= 0) Limit(RLIMIT_FSIZE, options.fileSizeLimit);
    if (options.stackLimit >= 0) Limit(RLIMIT_STACK, options.stackLimit);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }

  if (inPipe[0] >= 0) close(inPipe[0]);
  if (outPipe[1] >= 0) close(outPipe[1]);
  if (errPipe[1] >= 0) close(errPipe[1]);

  if (options.onStart) options.onStart(child);
  int status = 0;
  rusage usage{};
  Exchange(child, options, inPipe[1], outPipe[0], errPipe[0], result, status, usage);
  result.peakKiB = usage.ru_maxrss;

  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (options.out == Output::File) result.out = ReadFile(outPath);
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
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  std::remove(tracePath.c_str());
  return result;
}

}  // namespace blackbox
