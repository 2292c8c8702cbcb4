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
