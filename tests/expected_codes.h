#ifndef MATICE_TESTS_EXPECTED_CODES_H
#define MATICE_TESTS_EXPECTED_CODES_H

// What the Linux program's reports say of each failure, as every test that
// expects a code takes it (the platform test, the black-box tests' table of
// codes, the seam fuzzer's model): the Windows code of each errno that has
// one of its own, the general failure for every other, the codes of the
// failures that are no errno, and the message a report gives for a code.

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

namespace expected {

struct ErrnoCode {
  int error;
  std::int32_t code;
};

inline constexpr std::array<ErrnoCode, 11> ErrnoCodes{{
    {ENOENT, 2},    // ERROR_FILE_NOT_FOUND
    {EMFILE, 4},    // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4},    //
    {EACCES, 5},    // ERROR_ACCESS_DENIED
    {EPERM, 5},     //
    {EBADF, 6},     // ERROR_INVALID_HANDLE
    {EISDIR, 1},    // ERROR_INVALID_FUNCTION
    {EINVAL, 87},   // ERROR_INVALID_PARAMETER
    {ENOSPC, 112},  // ERROR_DISK_FULL
    {EFBIG, 112},   //
    {EPIPE, 232},   // ERROR_NO_DATA
}};

// Every other errno: ERROR_GEN_FAILURE.
inline constexpr std::int32_t OtherErrno = 31;

// The failures that are no errno.
inline constexpr std::int32_t WriteFault = 29;  // a write took nothing, or claims more
inline constexpr std::int32_t ReadFault = 30;   // a read claims more than was asked
inline constexpr std::int32_t ReadBeyondEnd = 100;
inline constexpr std::int32_t InputNotOpened = 104;
inline constexpr std::int32_t OutputNotOpened = 105;
inline constexpr std::int32_t MessageCut = 234;

inline std::int32_t CodeOfErrno(int error) {
  for (const ErrnoCode& row : ErrnoCodes) {
    if (row.error == error) return row.code;
  }
  return OtherErrno;
}

// The message line of a report of the code, without its closing period.
inline std::string MessageOf(std::int32_t code) {
  switch (code) {
    case 2: return "File not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
  }
}

}  // namespace expected

#endif
