// The Windows platform layer's read and write, driven by scripted answers of
// ReadFile, WriteFile, GetFileType and GetNamedPipeInfo: answers no pipe,
// file or console of a test run gives on demand, such as a count above the
// size asked, a console that counts characters or whose read Ctrl+C cut
// short, or a pipe that takes part of a write and then fails. Exits 0 when every case gives what it
// should; otherwise says which does not.
//
// The layer reaches each system call through its import pointer,
// __imp_<name>; this program defines those pointers itself, in place of the
// system's, so the layer is tested as it is built.

#include <windows.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// One answer of ReadFile or WriteFile: the bytes it reports done, the error
// it fails with (0 when it succeeds), and the last error it leaves when it
// succeeds (a console's read that Ctrl+C cut short leaves one).
struct Answer {
  DWORD done;
  DWORD error = 0;
  DWORD lastError = 0;
};

std::deque<Answer> Answers;
DWORD FileType = FILE_TYPE_PIPE;
bool NamedPipe = true;                 // whether GetNamedPipeInfo takes the handle for a pipe
std::vector<std::string> WritesGiven;  // the bytes each WriteFile was given
std::vector<DWORD> ReadsAsked;         // the size each ReadFile asked for

BOOL Answered(LPDWORD done) {
  const Answer answer = Answers.empty() ? Answer{0, ERROR_GEN_FAILURE} : Answers.front();
  if (!Answers.empty()) Answers.pop_front();
  *done = answer.done;
  SetLastError(answer.error != 0 ? answer.error : answer.lastError);
  return answer.error == 0 ? TRUE : FALSE;
}

BOOL WINAPI ScriptedReadFile(HANDLE, LPVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED) {
  ReadsAsked.push_back(size);
  const BOOL result = Answered(done);
  FillMemory(buffer, *done < size ? *done : size, 'x');
  return result;
}

BOOL WINAPI ScriptedWriteFile(HANDLE, LPCVOID bytes, DWORD size, LPDWORD done, LPOVERLAPPED) {
  WritesGiven.emplace_back(static_cast<const char*>(bytes), size);
  return Answered(done);
}

DWORD WINAPI ScriptedGetFileType(HANDLE) { return FileType; }

BOOL WINAPI ScriptedGetNamedPipeInfo(HANDLE, LPDWORD, LPDWORD, LPDWORD, LPDWORD) {
  SetLastError(NamedPipe ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
  return NamedPipe ? TRUE : FALSE;
}

}  // namespace

// The import pointers, under the names the compiler gives them: a 32-bit
// name carries an underscore and the bytes of the arguments.
#ifdef _WIN64
#define MATICE_IMPORT(name, bytes) "__imp_" #name
#else
#define MATICE_IMPORT(name, bytes) "__imp__" #name "@" #bytes
#endif
extern "C" {
decltype(&ReadFile) ImportedReadFile __asm__(MATICE_IMPORT(ReadFile, 20)) = ScriptedReadFile;
decltype(&WriteFile) ImportedWriteFile __asm__(MATICE_IMPORT(WriteFile, 20)) = ScriptedWriteFile;
decltype(&GetFileType) ImportedGetFileType __asm__(MATICE_IMPORT(GetFileType,
                                                                 4)) = ScriptedGetFileType;
decltype(&GetNamedPipeInfo) ImportedGetNamedPipeInfo __asm__(MATICE_IMPORT(GetNamedPipeInfo, 20)) =
    ScriptedGetNamedPipeInfo;
}

namespace {

int Failures = 0;

void Expect(bool holds, const char* name, const std::string& what) {
  std::printf("%s: %s%s\n", name, holds ? "" : "FAILED: ", what.c_str());
  if (!holds) ++Failures;
}

struct ReadCase {
  const char* name;
  std::deque<Answer> answers;
  bool done;
  DWORD result;  // the count when done, the code when not
  DWORD fileType = FILE_TYPE_PIPE;
  bool namedPipe = true;
};

void CheckRead(const ReadCase& c) {
  Answers = c.answers;
  FileType = c.fileType;
  NamedPipe = c.namedPipe;
  ReadsAsked.clear();
  char buffer[128];
  std::uint32_t count = 0;
  const bool done = platform::Read(reinterpret_cast<platform::Handle>(&buffer), buffer, 128, count);
  const DWORD result = done ? count : static_cast<DWORD>(platform::LastError());
  // Each answer is the answer to a read of 128 bytes.
  const bool allAsked = Answers.empty() && ReadsAsked == std::vector<DWORD>(c.answers.size(), 128);
  Expect(done == c.done && result == c.result && allAsked, c.name,
         std::string(done ? "read, count " : "failed, code ") + std::to_string(result) + ", " +
             std::to_string(ReadsAsked.size()) + " reads");
}

// The bytes each write case writes: all different, so that bytes sent
// twice, or from the wrong place, cannot pass for the ones due.
std::string DistinctBytes() {
  std::string bytes(128, '\0');
  for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>(at);
  return bytes;
}

struct WriteCase {
  const char* name;
  DWORD fileType;
  std::deque<Answer> answers;
  bool done;
  std::int32_t code;               // when not done
  std::vector<std::string> given;  // the bytes of each WriteFile
};

void CheckWrite(const WriteCase& c) {
  Answers = c.answers;
  FileType = c.fileType;
  WritesGiven.clear();
  const std::string bytes = DistinctBytes();
  const bool done = platform::Write(reinterpret_cast<platform::Handle>(&FileType), bytes.data(),
                                    static_cast<std::uint32_t>(bytes.size()));
  const std::int32_t code = done ? 0 : platform::LastError();
  std::string what = done ? "written" : "failed, code ";
  if (!done) what += std::to_string(code);
  what += ", WriteFile given";
  for (const std::string& given : WritesGiven) {
    what += ' ';
    what += std::to_string(given.size());
  }
  Expect(done == c.done && code == c.code && WritesGiven == c.given, c.name, what);
}

}  // namespace

int main() {
  const std::string all = DistinctBytes();
  const ReadCase reads[] = {
      {"bytes", {{5}}, true, 5},
      {"end of the input", {{0}}, true, 0},
      {"writer gone", {{0, ERROR_BROKEN_PIPE}}, true, 0},
      // A message longer than the read: on a pipe, what fitted is input and
      // the rest waits; on a socket the rest of the datagram is gone.
      {"message longer than the read", {{128, ERROR_MORE_DATA}}, true, 128},
      {"message longer than the read, nothing delivered", {{0, ERROR_MORE_DATA}}, false, 234},
      {"datagram longer than the read",
       {{128, ERROR_MORE_DATA}},
       false,
       234,
       FILE_TYPE_PIPE,
       false},
      // Ctrl+C cuts a console's read short: no end of the input, the read
      // is made again (and the system ends the process meanwhile).
      {"console read cut short by Ctrl+C",
       {{0, ERROR_SUCCESS, ERROR_OPERATION_ABORTED}, {5}},
       true,
       5,
       FILE_TYPE_CHAR},
      {"end of a console's input", {{0}}, true, 0, FILE_TYPE_CHAR},
      {"a pipe's end, whatever the last error said",
       {{0, ERROR_SUCCESS, ERROR_OPERATION_ABORTED}},
       true,
       0},
      {"count above the size asked", {{129, 0}}, false, ERROR_READ_FAULT},
      {"failure", {{0, ERROR_ACCESS_DENIED}}, false, ERROR_ACCESS_DENIED},
  };
  for (const ReadCase& c : reads) CheckRead(c);

  const WriteCase writes[] = {
      {"all at once", FILE_TYPE_PIPE, {{128}}, true, 0, {all}},
      // Each byte goes once: the rest after the 100 taken.
      {"100 taken, then 28", FILE_TYPE_PIPE, {{100}, {28}}, true, 0, {all, all.substr(100)}},
      {"100 taken, then a failure",
       FILE_TYPE_PIPE,
       {{100}, {0, ERROR_NO_DATA}},
       false,
       ERROR_NO_DATA,
       {all, all.substr(100)}},
      {"none taken", FILE_TYPE_PIPE, {{0}}, false, ERROR_WRITE_FAULT, {all}},
      {"more than given", FILE_TYPE_DISK, {{129}}, false, ERROR_WRITE_FAULT, {all}},
      // Some consoles count characters: writing again would write bytes twice.
      {"a console that reports fewer bytes", FILE_TYPE_CHAR, {{60}}, true, 0, {all}},
      {"failure", FILE_TYPE_DISK, {{0, ERROR_DISK_FULL}}, false, ERROR_DISK_FULL, {all}},
  };
  for (const WriteCase& c : writes) CheckWrite(c);
  return Failures == 0 ? 0 : 1;
}
