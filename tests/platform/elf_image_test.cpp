// What an ELF program file says about its end and its interpreter.

#include "platform/elf_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/tiny_elf.h"

namespace {

namespace fs = std::filesystem;

platform::ElfImage ImageOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  const platform::ElfImage image =
      platform::ReadElfImage(fd, static_cast<int64_t>(fs::file_size(path)));
  ::close(fd);
  return image;
}

platform::ElfImage ImageOfBytes(const std::string& bytes) {
  const fs::path path =
      fs::temp_directory_path() / ("elf_image_test_" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary) << bytes;
  const platform::ElfImage image = ImageOf(path.string());
  fs::remove(path);
  return image;
}

// The programs this build made end where their files end; only a dynamic one has an
// interpreter (qinstall is static in a Release build, qpack never is).
TEST(ElfImageTest, BuiltProgramsEndWhereTheirFilesEnd) {
  for (const char* name : {"qinstall", "qpack"}) {
    const std::string path = std::string(QUORVANE_BIN_DIR) + "/" + name;
    const platform::ElfImage image = ImageOf(path);
    EXPECT_TRUE(image.is_elf) << name;
    EXPECT_EQ(image.end, static_cast<int64_t>(fs::file_size(path))) << name;
  }
  EXPECT_TRUE(ImageOf(std::string(QUORVANE_BIN_DIR) + "/qpack").has_interpreter);
}

TEST(ElfImageTest, EndInterpreterAndDamage) {
  const std::string tiny = platform_test::TinyElf();
  const platform::ElfImage plain = ImageOfBytes(tiny);
  EXPECT_TRUE(plain.is_elf);
  EXPECT_EQ(plain.end, static_cast<int64_t>(tiny.size()));
  EXPECT_FALSE(plain.has_interpreter);

  const platform::ElfImage dynamic = ImageOfBytes(platform_test::TinyElf("/lib/ld-test.so"));
  EXPECT_TRUE(dynamic.has_interpreter);
  EXPECT_EQ(dynamic.interpreter, "/lib/ld-test.so");

  // Bytes behind the image are not part of it; a file cut short ends before its image.
  EXPECT_EQ(ImageOfBytes(tiny + "appended").end, static_cast<int64_t>(tiny.size()));
  EXPECT_EQ(ImageOfBytes(tiny.substr(0, tiny.size() - 1)).end, static_cast<int64_t>(tiny.size()));
  EXPECT_FALSE(ImageOfBytes("#!/bin/sh\necho a script\n").is_elf);
  EXPECT_FALSE(ImageOfBytes("").is_elf);
}

}  // namespace
