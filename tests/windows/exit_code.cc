// Runs a Windows program under Wine with this program's own standard
// handles and command line, waits for it, and hands on its exit code as
// Windows gives it (GetExitCodeProcess): written in decimal to CODE-FILE,
// and as this program's own. The tests' Wine launchers run every program
// through it, and end with what the file says.
//
// The exit status that Wine gives the Unix side is not always the program's:
// once a process's last thread has ended, Wine's server gives its Unix side
// a second to go and then ends it by SIGKILL, and under an emulator on a
// busy machine going can take longer. The Windows side's code is the
// program's all the same.
//   exit_code.exe [--no-standard-error] CODE-FILE PROGRAM [ARGUMENTS]
// CODE-FILE and PROGRAM may be Linux paths (drive Z: is the Linux root).
// With --no-standard-error the program is given no standard error: what a
// launcher whose descriptor 2 is closed asks for. (Started with descriptor 2
// closed itself, this program would make Wine give the program a broken
// handle in its place, and a program given that for its errors waits for
// ever in Wine's own handling of its failure.)

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "exit_code.exe: %s (%lu)\n", what, GetLastError());
  return 125;
}

// A Linux path as Windows names it; any other path as it is.
std::wstring WindowsPath(std::wstring path) {
  if (!path.starts_with(L"/")) return path;
  for (wchar_t& character : path) {
    if (character == L'/') character = L'\\';
  }
  return L"Z:" + path;
}

// The command line after its first `words` words, as Windows splits a
// command line: a word in double quotes may hold blanks.
const wchar_t* AfterWords(const wchar_t* line, int words) {
  for (int word = 0; word < words; ++word) {
    while (*line == L' ' || *line == L'\t') ++line;
    bool quoted = false;
    for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
      if (*line == L'"') quoted = !quoted;
    }
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The words before the program's: this program's name, the option, the file.
  const bool noStandardError = argc > 1 && std::wcscmp(argv[1], L"--no-standard-error") == 0;
  const int own = noStandardError ? 3 : 2;
  if (argc <= own) {
    std::fprintf(stderr,
                 "usage: exit_code.exe [--no-standard-error] CODE-FILE PROGRAM [ARGUMENTS]\n");
    return 125;
  }
  const wchar_t* codeFile = argv[own - 1];
  // The program's words as they were given, its own path made a Windows one.
  std::wstring commandLine = L"\"" + WindowsPath(argv[own]) + L"\"";
  const wchar_t* arguments = AfterWords(GetCommandLineW(), own + 1);
  if (*arguments != L'\0') commandLine += std::wstring(L" ") + arguments;

  // This program's standard handles, or none for errors.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = noStandardError ? nullptr : GetStdHandle(STD_ERROR_HANDLE);
  // On a busy machine Wine now and then loses a process while it starts,
  // before any of the program has run: CreateProcess then fails with
  // ERROR_INTERNAL_ERROR. Nothing was read or written, so starting it again
  // is safe; any other failure is the test's to see.
  PROCESS_INFORMATION process{};
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
      break;
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) {
      return Fail("the program could not be started");
    }
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.hProcess, &code)) return Fail("no exit code");

  const HANDLE file = CreateFileW(WindowsPath(codeFile).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail("the code file could not be written");
  const std::string text = std::to_string(code);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return static_cast<int>(code);
}
