// The module path on Windows, with GetModuleFileNameW's answers played by a
// function: a path longer than the report's buffer must still end in the
// executable's file name. (A real path that long cannot be made under Wine
// on Linux, whose file names and paths are far shorter.)

#include "platform/module_path.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Answers as GetModuleFileNameW does for a module at `path`: the units
// stored, or, when the path does not fit, the buffer's size with the path cut
// to the buffer less its terminator.
struct ModuleFileName {
  std::u16string path;
  std::vector<std::size_t> asked = {};  // the buffer sizes asked with

  std::size_t operator()(std::span<char16_t> buffer) {
    asked.push_back(buffer.size());
    if (path.size() < buffer.size()) {
      std::copy(path.begin(), path.end(), buffer.begin());
      buffer[path.size()] = u'\0';
      return path.size();
    }
    std::copy_n(path.begin(), buffer.size() - 1, buffer.begin());
    buffer[buffer.size() - 1] = u'\0';
    return buffer.size();
  }
};

std::array<char16_t, 32768> Longest;

TEST(ModulePath, PathThatFitsIsAskedForOnce) {
  ModuleFileName system{u"C:\\Program Files\\matice\\matice.exe"};
  std::array<char16_t, 64> path;
  const std::size_t length = platform::StoreModulePath(std::ref(system), path, Longest);
  EXPECT_EQ(std::u16string(path.data(), length), system.path);
  EXPECT_EQ(system.asked, std::vector<std::size_t>{64});
}

TEST(ModulePath, CutPathIsAskedForAgainAndKeepsItsFileName) {
  // As long as a path can be: \\?\ and directories of 250 units each.
  std::u16string path = u"\\\\?\\C:";
  while (path.size() < 32767 - 260) path += u"\\" + std::u16string(250, u'd');
  path += u"\\matice.exe";
  for (const std::size_t room : {std::size_t{16}, std::size_t{4096}}) {
    ModuleFileName system{path};
    std::vector<char16_t> buffer(room);
    const std::size_t length = platform::StoreModulePath(std::ref(system), buffer, Longest);
    ASSERT_EQ(length, room);
    const std::u16string kept(buffer.data(), length);
    EXPECT_EQ(kept, path.substr(path.size() - room)) << room;
    EXPECT_TRUE(kept.ends_with(u"\\matice.exe"));
    EXPECT_EQ(system.asked, (std::vector<std::size_t>{room, Longest.size()}));
  }
}

TEST(ModulePath, FailureIsNoPath) {
  std::array<char16_t, 8> path;
  EXPECT_EQ(
      platform::StoreModulePath([](std::span<char16_t>) { return std::size_t{0}; }, path, Longest),
      0u);
}

}  // namespace
