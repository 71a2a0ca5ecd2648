// The listing kept for lookups without regard to case: it follows this process's own changes
// without reading the directory again, and anything else makes it read again.
#include "platform/directory_listing.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class DirectoryListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_listing_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    platform::ForgetDirectoryListing();
  }
  void TearDown() override {
    platform::ForgetDirectoryListing();
    fs::remove_all(dir_);
  }
  std::string Found(const std::string& name) {
    std::string found;
    return platform::FindEntryNoCase(dir_, name, found) ? found : "(none)";
  }
  // A change told as this process's own, without making it: the listing believes it, so what a
  // lookup finds afterwards shows whether it was folded in or the directory read again.
  void Told(bool made, const std::string& added, const std::string& removed) {
    const std::string any = dir_ + "/" + (added.empty() ? removed : added);
    const platform::DirectoryChange change = platform::BeginDirectoryChange(any);
    platform::EndDirectoryChange(change, made, added.empty() ? "" : dir_ + "/" + added,
                                 removed.empty() ? "" : dir_ + "/" + removed);
  }
  std::string dir_;
};

TEST_F(DirectoryListingTest, OwnChangesAreFoldedInAndTheFirstInByteOrderWins) {
  std::ofstream(dir_ + "/aB.txt") << "x";
  std::ofstream(dir_ + "/Ab.txt") << "x";
  EXPECT_EQ(Found("AB.TXT"), "Ab.txt");
  Told(true, "", "Ab.txt");
  EXPECT_EQ(Found("ab.txt"), "aB.txt");
  Told(true, "Ab.txt", "");
  EXPECT_EQ(Found("ab.txt"), "Ab.txt");
  EXPECT_EQ(Found("NEW.TXT"), "(none)");
  Told(true, "new.txt", "");
  EXPECT_EQ(Found("NEW.TXT"), "new.txt");
}

TEST_F(DirectoryListingTest, AnyOtherChangeIsReadAfresh) {
  EXPECT_EQ(Found("README.TXT"), "(none)");
  // Another process's file, a tick of the file system's clock later.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ofstream(dir_ + "/readme.txt") << "x";
  EXPECT_EQ(Found("README.TXT"), "readme.txt");

  // A change that failed, or one told without a begin that found the listing current, drops it:
  // a name the directory does not hold is not believed.
  Told(false, "ghost.txt", "");
  EXPECT_EQ(Found("GHOST.TXT"), "(none)");
  platform::ForgetDirectoryListing();
  const platform::DirectoryChange stale = platform::BeginDirectoryChange(dir_ + "/ghost.txt");
  EXPECT_EQ(Found("README.TXT"), "readme.txt");
  platform::EndDirectoryChange(stale, true, dir_ + "/ghost.txt", "");
  EXPECT_EQ(Found("GHOST.TXT"), "(none)");
}

}  // namespace
