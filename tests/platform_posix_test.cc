// The POSIX platform's answers that no black-box run can reach.

#include <gtest/gtest.h>
#include <sys/auxv.h>

#include <array>
#include <string>

#include "platform/platform.h"

namespace {

std::u16string Widened(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }

TEST(ModuleOfAddress, NamesThePathTheProgramWasStartedBy) {
  const std::string_view started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  std::array<char16_t, 4096> path;
  std::size_t length = 0;
  std::uintptr_t loadAddress = 0;
  const auto* code = reinterpret_cast<const void*>(&platform::Exit);
  ASSERT_TRUE(platform::ModuleOfAddress(code, path, length, loadAddress));
  EXPECT_EQ(std::u16string_view(path.data(), length), Widened(started));
  EXPECT_NE(loadAddress, 0u);
  EXPECT_LT(loadAddress, reinterpret_cast<std::uintptr_t>(code));
}

TEST(ModuleOfAddress, PathLongerThanTheBufferKeepsItsFileName) {
  const std::string_view started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  std::array<char16_t, 8> path;
  std::size_t length = 0;
  std::uintptr_t loadAddress = 0;
  ASSERT_TRUE(platform::ModuleOfAddress(&path, path, length, loadAddress));
  ASSERT_GT(started.size(), path.size());
  EXPECT_EQ(std::u16string_view(path.data(), length), Widened(started.substr(started.size() - 8)));
}

}  // namespace
