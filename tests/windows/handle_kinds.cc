// The Windows platform layer's answer to what a handle refers to, for
// handles no standard stream of a test run can be: an event, which is no
// file at all, and a pipe and a disk file beside it. Exits 0 when every
// answer is right; otherwise says which is not.

#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

namespace {

int failures = 0;

void Expect(const char* what, HANDLE handle, platform::HandleKind expected) {
  const platform::HandleKind kind =
      platform::KindOfHandle(reinterpret_cast<platform::Handle>(handle));
  if (kind == expected) {
    std::printf("%s: kind %d, as expected\n", what, static_cast<int>(kind));
    return;
  }
  std::printf("%s: kind %d, not %d\n", what, static_cast<int>(kind), static_cast<int>(expected));
  ++failures;
}

}  // namespace

int main() {
  const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Expect("an event", event, platform::HandleKind::Unknown);

  HANDLE readEnd = nullptr, writeEnd = nullptr;
  CreatePipe(&readEnd, &writeEnd, nullptr, 0);
  Expect("a pipe", writeEnd, platform::HandleKind::Pipe);

  char path[MAX_PATH], name[MAX_PATH];
  GetTempPathA(sizeof path, path);
  GetTempFileNameA(path, "mat", 0, name);
  const HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  Expect("a disk file", file, platform::HandleKind::Disk);
  return failures == 0 ? 0 : 1;
}
