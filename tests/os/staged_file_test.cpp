// Staged files: written under a temporary name beside the final one, put in place whole or not
// at all, and noted as in progress while they are written.

#include "os/staged_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files_in_progress.h"

namespace {

namespace fs = std::filesystem;
using os::ShortString;

// Each test gets a fresh directory under /tmp; Name turns a name inside it into the full
// ShortString path that the staging calls take.
class StagedFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_staged_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  ShortString Name(const std::string& rest) const {
    return ShortString(root_.string() + "/" + rest);
  }
  std::string Read(const std::string& rest) const {
    std::ifstream in(root_ / rest, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      names.push_back(fs::relative(entry.path(), root_).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Stages name, writes text and commits (or discards); returns the commit's result.
  int32_t Write(const std::string& name, const std::string& text, bool commit = true) {
    os::StagedFile file;
    // Staging failure returns -2, a value no commit here returns, so a test can tell a file that
    // could not be staged from a commit that failed (-1).
    if (os::StageFile(Name(name), file) < 0) return -2;
    // While a file is staged it counts as one file in progress; once it is committed or discarded
    // the count must be back to 0.
    EXPECT_EQ(platform::FilesInProgress(), 1);
    EXPECT_EQ(os::FileWrite(file.handle, text.data(), static_cast<int32_t>(text.size())),
              static_cast<int32_t>(text.size()));
    if (!commit) {
      os::DiscardStagedFile(file);
      return 0;
    }
    return os::CommitStagedFile(file);
  }
  fs::path root_;
};

TEST_F(StagedFileTest, ReplacesWhateverStandsAtTheNameAndNothingElse) {
  std::ofstream(root_ / "victim") << "victim";
  std::ofstream(root_ / "OLD.TXT") << "a longer old content";
  fs::create_symlink(root_ / "victim", root_ / "LINK.TXT");
  fs::create_symlink(root_ / "nowhere", root_ / "DANGLING");
  // The names cover four cases: nothing at the name, an older and longer file (its tail must not
  // survive), a link to victim, and a dangling link.
  for (const char* name : {"NEW.TXT", "OLD.TXT", "LINK.TXT", "DANGLING"}) {
    EXPECT_EQ(Write(name, name), 0) << name;
    EXPECT_FALSE(fs::is_symlink(root_ / name)) << name;
    EXPECT_EQ(Read(name), name);
  }
  EXPECT_EQ(Read("victim"), "victim");
  // No temporary name is left beside the final ones.
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"DANGLING", "LINK.TXT", "NEW.TXT", "OLD.TXT", "victim"}));
  EXPECT_EQ(platform::FilesInProgress(), 0);
}

TEST_F(StagedFileTest, WhatIsNotPutInPlaceLeavesNoTrace) {
  std::ofstream(root_ / "KEEP.TXT") << "kept";
  fs::create_directories(root_ / "DIR.TXT" / "inside");
  EXPECT_EQ(Write("KEEP.TXT", "discarded", false), 0);
  // A staged file cannot replace a directory: the commit returns -1, and the directory and its
  // contents stay.
  EXPECT_EQ(Write("DIR.TXT", "cannot take the place of a directory"), -1);
  // The missing parent directory makes StageFile itself fail.
  EXPECT_EQ(Write("MISSING/NEW.TXT", "no directory to stage it in"), -2);
  EXPECT_EQ(Read("KEEP.TXT"), "kept");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DIR.TXT", "DIR.TXT/inside", "KEEP.TXT"}));
  EXPECT_EQ(platform::FilesInProgress(), 0);
}

TEST_F(StagedFileTest, SameFileLooksAtLinksThemselves) {
  std::ofstream(root_ / "0.PAK") << "archive";
  fs::create_symlink(root_ / "0.PAK", root_ / "LINK");
  // SameFile matches names that differ only in letter case, but a link to the file or a missing
  // name never counts as the same file.
  EXPECT_TRUE(os::SameFile(Name("0.PAK"), Name("0.pak"))) << "found whatever its letter case";
  EXPECT_FALSE(os::SameFile(Name("0.PAK"), Name("LINK")));
  EXPECT_FALSE(os::SameFile(Name("0.PAK"), Name("NONE")));
}

}  // namespace
