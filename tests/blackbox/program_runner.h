#ifndef MATICE_TESTS_BLACKBOX_PROGRAM_RUNNER_H
#define MATICE_TESTS_BLACKBOX_PROGRAM_RUNNER_H

// Runs the built program as a user or a calling script would, with each
// standard stream on a pipe, a file, a device, or closed.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace blackbox {

// Standard input: a socket delivers `input` and each piece of `laterInput`
// as a message of its own.
enum class Input {
  Pipe,
  File,
  DevNull,
  Closed,
  Directory,
  WriteOnlyFile,
  PacketSocket,    // SOCK_SEQPACKET
  DatagramSocket,  // SOCK_DGRAM; an empty message ends the input
};
// Standard output: FileOver2GiB and FileOf2040 are files the program appends
// to, a sparse one of 3 GiB and an empty one dated 2040, whose size or time
// a 32-bit number cannot hold.
enum class Output { Pipe, File, DevNull, DevFull, Closed, BrokenPipe, FileOver2GiB, FileOf2040 };
enum class Errors { Pipe, SameAsOutput, Closed };
// How a program is started through a descriptor of its file: by execveat,
// as fexecve does, or by a path of the descriptor in /proc, however spelt:
// /proc/self/fd/N, /proc/PID/fd/N and /proc/PID/task/PID/fd/N with its own
// PID, //proc/self/fd/N, /dev/./fd/N.
enum class Through { Execveat, ProcSelf, ProcPid, ProcTask, DoubleSlash, DevDot };

struct RunOptions {
  std::string input;
  // Written after `input`, one piece at a time, each once the program has
  // taken everything written before it (through a pipe or a socket only).
  std::vector<std::string> laterInput;
  // Written before `input`, `repeatCount` times, without ever being held
  // whole: the program's memory is measured from a process that holds
  // little.
  std::string repeated;
  std::size_t repeatCount = 0;
  Input in = Input::Pipe;
  Output out = Output::Pipe;
  Errors err = Errors::Pipe;
  std::vector<std::string> arguments;
  bool traceCalls = false;  // record the reads and writes on descriptors 0 to 2
  // A fault strace injects into the program's system calls, as its
  // "inject=" option takes it (for example "read:error=EIO:when=1").
  std::string inject;
  // Resource limits set for the program alone, when not negative.
  long fileSizeLimit = -1;  // bytes
  long stackLimit = -1;     // bytes
  // Words that start the program, before its path (as `unshare ... --`).
  std::vector<std::string> wrapper;
  // Another copy of the program to run in place of the one under test.
  std::string program;
  // Started through this descriptor of its file (execveat), as fexecve does,
  // rather than by its path (-1).
  int throughDescriptor = -1;
  Through through = Through::Execveat;
  // Called once the program has been started, before any input is written.
  std::function<void(pid_t)> onStart;
  // The program's end of an input pipe does not block (O_NONBLOCK), as a
  // parent may leave it: each piece of `laterInput` is written only once the
  // program sleeps, waiting for it.
  bool inputDoesNotBlock = false;
  // The program's end of an output pipe does not block, and the pipe holds
  // a page: the output is read only while the program sleeps, waiting for
  // room, or once it has ended.
  bool outputDoesNotBlock = false;
  // A sibling that shares the program's ends of its input and output pipes
  // switches them between blocking and not (O_NONBLOCK) as fast as it can,
  // all the run long; the pipes are fed and read as ends that do not block.
  bool blockingSwitched = false;
};

// A read or write the program made on a standard descriptor.
struct SystemCall {
  std::string name;  // "read" or "write"
  int descriptor;
  long size;    // bytes asked for or given
  long result;  // bytes done, or -1
};

struct RunResult {
  std::string out;  // standard output (and standard error with SameAsOutput)
  std::string err;
  int exitCode = -1;
  int signal = 0;                 // the signal that ended the program, if one did
  long peakKiB = 0;               // the most memory the program (or its launcher) held
  std::vector<SystemCall> calls;  // on descriptors 0 to 2
  // The write calls the process made (under strace, Wine or an emulator,
  // theirs), as the kernel counts them; -1 where it cannot say.
  long writeCalls = -1;
  int readsBeforeInput = 0;  // reads of other files (the loader's) before
};

RunResult RunProgram(const RunOptions& options);

// The program the tests run, the launcher that runs it (Wine), if any, an
// objdump that reads its executable format, and the program's parts built
// to run out of memory before the run (empty when there is none).
void SetProgram(const std::string& program, const std::string& launcher, const std::string& objdump,
                const std::string& outOfMemoryAtStart);
const std::string& ProgramPath();
const std::string& LauncherPath();
const std::string& ObjdumpPath();
const std::string& OutOfMemoryAtStartPath();

// Whether the program was built with the sanitizers, whose run-time writes
// warnings of its own on standard error.
void SetSanitized(bool sanitized);
bool ProgramIsSanitized();

// A copy of the program under another file name, in a folder of its own
// that goes when the copy does (RemoveCopy).
std::string CopyOfProgram(const std::string& fileName);
void RemoveCopy(const std::string& copy);

// The emulator that runs a program of another architecture (qemu-user),
// given before the program's path; none by default.
void SetEmulator(const std::string& emulator);
const std::string& EmulatorPath();
bool UnderEmulator();

// How many reads the program makes of other files before it reads its
// input (a program linked to shared libraries reads those first): where a
// fault meant for the Nth read of the input is aimed, at this + N. Found by
// one traced run.
int ReadsBeforeInput();

// Whether the program runs under Wine, and whether its system calls can be
// traced (and faults injected into them) here; if not, why.
bool UnderWine();
bool CanTraceCalls();
std::string WhyCallsCannotBeTraced();

// Says, in the test's output and its XML result, that a passing test left
// out one part of its checks, and why: a line "LEFT OUT: part (why)".
void LeaveOut(const std::string& part, const std::string& why);

// The name of the program's executable file, as its reports show it.
std::string ProgramFileName();

// Whether an executable is an ELF program that the dynamic loader starts
// (it names an interpreter), as a program linked to the shared C library is.
bool StartedByTheLoader(const std::string& executable);

}  // namespace blackbox

#endif
