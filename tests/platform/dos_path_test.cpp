#include "platform/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A scratch tree under /tmp, removed at the end; the current directory is its root meanwhile.
class DosPathTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_dospath_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    old_cwd_ = fs::current_path();
    fs::create_directories(root_ / "Product" / "document");
    std::ofstream(root_ / "Product" / "qinstall.hlp") << "x";
    std::ofstream(root_ / "Product" / "Ünïcode.txt") << "x";
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }
  // The scratch root written as a DOS name: C: and backslashes.
  std::string Dos(const std::string& rest) const {
    std::string path = "C:" + root_.string() + "\\" + rest;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }
  fs::path root_;
  fs::path old_cwd_;
};

TEST_F(DosPathTest, DriveLetterIsTheRootAndBothSeparatorsSplit) {
  EXPECT_EQ(platform::HostPath("C:\\"), "/");
  EXPECT_EQ(platform::HostPath("c:"), "/");
  EXPECT_EQ(platform::HostPath(Dos("Product\\document\\")), (root_ / "Product/document").string());
  EXPECT_EQ(platform::HostPath(Dos("Product/document//")), (root_ / "Product/document").string());
  EXPECT_EQ(platform::HostPath(""), "");
}

TEST_F(DosPathTest, ExistingComponentsMatchWithoutRegardToCaseMissingOnesStayAsWritten) {
  EXPECT_EQ(platform::HostPath(Dos("PRODUCT\\QINSTALL.HLP")),
            (root_ / "Product/qinstall.hlp").string());
  EXPECT_EQ(platform::HostPath(Dos("product\\DOCUMENT\\New\\Deeper.TXT")),
            (root_ / "Product/document/New/Deeper.TXT").string());
  // Relative names are taken from the current directory.
  EXPECT_EQ(platform::HostPath("PRODUCT\\qinstall.HLP"), "Product/qinstall.hlp");
}

TEST_F(DosPathTest, HighBytesAreCodePage437AndReachTheSystemAsUtf8) {
  // 0x9A is U-umlaut, 0x8B i-diaeresis: the name exists in UTF-8 as Ünïcode.txt.
  EXPECT_EQ(platform::HostPath(Dos("PRODUCT\\\x9An\x8B"
                                   "code.TXT")),
            (root_ / "Product/Ünïcode.txt").string());
  EXPECT_EQ(platform::DosComponent("Ünïcode.txt"),
            "\x9An\x8B"
            "code.txt");
  // A character the code page lacks reads back as "?".
  EXPECT_EQ(platform::DosComponent("a\xE2\x82\xAC"
                                   "b"),
            "a?b");
}

TEST_F(DosPathTest, HostPathsMatchOnlyTheirLastComponentWithoutRegardToCase) {
  fs::create_directories(root_ / "Загрузки");
  std::ofstream(root_ / "Загрузки" / "qinstall.hlp") << "x";
  const std::string folder = (root_ / "Загрузки").string();
  struct Case {
    std::string asked;
    std::string found;
  };
  const Case cases[] = {
      {folder + "/qinstall.hlp", folder + "/qinstall.hlp"},
      {folder + "/QINSTALL.HLP", folder + "/qinstall.hlp"},
      {folder + "/qinstall.BIN", folder + "/qinstall.BIN"},  // missing: as asked
      {(root_ / "ЗАГРУЗКИ/qinstall.hlp").string(), (root_ / "ЗАГРУЗКИ/qinstall.hlp").string()},
      {(root_ / "PRODUCT/qinstall.hlp").string(), (root_ / "PRODUCT/qinstall.hlp").string()},
      {"Product/QInstall.HLP", "Product/qinstall.hlp"},  // relative to the current directory
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::MatchLastComponentNoCase(c.asked), c.found) << c.asked;
}

TEST(SameNameNoCaseTest, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(platform::SameNameNoCase("Setup.Exe", "SETUP.EXE"));
  EXPECT_FALSE(platform::SameNameNoCase("\x81", "\x9A"));  // u-umlaut is not U-umlaut
  EXPECT_FALSE(platform::SameNameNoCase("[", "{"));
  EXPECT_FALSE(platform::SameNameNoCase("ab", "abc"));
}

}  // namespace
