// Removing a recorded installation: exactly the unchanged recorded files go, and the recorded
// folders that are then empty, the deepest first; a changed file, a file of the user's, and
// whatever stands behind a link planted at a recorded folder or file stay; the record goes when
// everything went and keeps what stayed otherwise; a damaged record removes nothing.

#include "os/install_removal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class InstallRemovalTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_removal_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    target_ = root_ / "target";
    fs::create_directories(target_);
    fd_ = ::open(target_.c_str(), O_RDONLY | O_DIRECTORY);
  }
  void TearDown() override {
    ::close(fd_);
    fs::remove_all(root_);
  }

  // Puts a file in place and records it, as an installation does.
  void Install(const std::string& path, const std::string& contents) {
    fs::create_directories((target_ / path).parent_path());
    std::ofstream(target_ / path, std::ios::binary) << contents;
    os::RecordedFile file;
    file.path = path;
    file.size = contents.size();
    file.mode = 0644;
    file.digest = os::Sha256Of(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(contents.data()), contents.size()));
    os::RecordFile(record_, file);
  }
  void Folder(const std::string& path) {
    fs::create_directories(target_ / path);
    os::RecordFolder(record_, path);
  }
  std::map<std::string, os::RemovalResult> Remove() {
    EXPECT_TRUE(os::WriteInstallRecordAt(fd_, record_));
    removal_ = os::RemoveRecordedInstallation(fd_);
    std::map<std::string, os::RemovalResult> results;
    for (const os::RemovalItem& item : removal_.items)
      results[(item.folder ? "folder " : "") + item.path] = item.result;
    return results;
  }
  // Every name below the target, relative ("/" after a folder's).
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(target_))
      names.push_back(fs::relative(entry.path(), target_).string() +
                      (entry.is_directory() && !entry.is_symlink() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  fs::path target_;
  int fd_ = -1;
  os::InstallRecord record_;
  os::Removal removal_;
};

using R = os::RemovalResult;

TEST_F(InstallRemovalTest, EverythingUnchangedGoesTheFoldersDeepestFirstAndTheRecordLast) {
  Folder("share");
  Folder("share/doc");
  Folder("share/doc/mintleaf");
  Folder("bin");
  Install("bin/mintleaf", "#!/bin/sh\necho mint\n");
  Install("share/doc/mintleaf/README.md", "read me");
  Install("TOP.TXT", "");
  const auto results = Remove();
  EXPECT_EQ(removal_.record, os::RecordReadState::kRead);
  EXPECT_TRUE(removal_.everything_went);
  EXPECT_TRUE(removal_.record_written);
  for (const auto& [name, result] : results)
    EXPECT_EQ(result, R::kRemoved) << name;
  EXPECT_EQ(results.size(), 7u);
  EXPECT_EQ(Left(), std::vector<std::string>{});
}

TEST_F(InstallRemovalTest, AChangedFileAndTheUsersOwnStayWithTheirFoldersAndTheRecordKeepsThem) {
  Folder("DOCUMENT");
  Folder("bin");
  Install("DOCUMENT/FAQ.TXT", "questions");
  Install("bin/run", "run");
  Install("CONFIG", "defaults");
  Install("ALREADY.GONE", "x");
  std::ofstream(target_ / "CONFIG") << "changed by the user";
  std::ofstream(target_ / "DOCUMENT/MINE.TXT") << "the user's";
  std::ofstream(target_ / "USER.TXT") << "the user's too";
  fs::remove(target_ / "ALREADY.GONE");
  fs::permissions(target_ / "bin/run", fs::perms::owner_all);  // a mode changed: still ours
  const auto results = Remove();
  EXPECT_EQ(results.at("DOCUMENT/FAQ.TXT"), R::kRemoved);
  EXPECT_EQ(results.at("bin/run"), R::kRemoved);
  EXPECT_EQ(results.at("CONFIG"), R::kChanged);
  EXPECT_EQ(results.at("ALREADY.GONE"), R::kGone);
  EXPECT_EQ(results.at("folder bin"), R::kRemoved);
  EXPECT_EQ(results.at("folder DOCUMENT"), R::kNotEmpty);
  EXPECT_FALSE(removal_.everything_went);
  EXPECT_EQ(Left(), (std::vector<std::string>{".quorvane-install", "CONFIG", "DOCUMENT/",
                                              "DOCUMENT/MINE.TXT", "USER.TXT"}));
  const os::RecordRead rest = os::ReadInstallRecordAt(fd_);
  ASSERT_EQ(rest.state, os::RecordReadState::kRead);
  ASSERT_EQ(rest.record.files.size(), 1u);
  EXPECT_EQ(rest.record.files[0].path, "CONFIG");
  EXPECT_EQ(rest.record.folders, std::vector<std::string>{"DOCUMENT"});
}

TEST_F(InstallRemovalTest, ALinkPlantedAtARecordedFolderOrFileIsNeverFollowed) {
  // What the links point at: a folder outside the target holding files of the same names and
  // contents as the recorded ones, which a followed link would remove.
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "FAQ.TXT") << "questions";
  std::ofstream(outside / "CONFIG") << "defaults";
  Folder("DOCUMENT");
  Install("DOCUMENT/FAQ.TXT", "questions");
  Install("CONFIG", "defaults");
  Folder("EMPTY");
  fs::remove_all(target_ / "DOCUMENT");
  fs::create_directory_symlink(outside, target_ / "DOCUMENT");
  fs::remove(target_ / "CONFIG");
  fs::create_symlink(outside / "CONFIG", target_ / "CONFIG");
  fs::remove(target_ / "EMPTY");
  fs::create_directory_symlink(outside, target_ / "EMPTY");
  if (::geteuid() == 0) {
    // Planted by another user, as whoever may write the target could.
    ASSERT_EQ(::lchown((target_ / "DOCUMENT").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::lchown((target_ / "CONFIG").c_str(), kNobody, kNobody), 0);
  }
  const auto results = Remove();
  EXPECT_EQ(results.at("DOCUMENT/FAQ.TXT"), R::kLink);
  EXPECT_EQ(results.at("CONFIG"), R::kLink);
  EXPECT_EQ(results.at("folder DOCUMENT"), R::kLink);
  EXPECT_EQ(results.at("folder EMPTY"), R::kLink);
  EXPECT_FALSE(removal_.everything_went);
  EXPECT_TRUE(fs::exists(outside / "FAQ.TXT"));
  EXPECT_TRUE(fs::exists(outside / "CONFIG"));
  EXPECT_TRUE(fs::is_symlink(target_ / "DOCUMENT"));
  EXPECT_TRUE(fs::is_symlink(target_ / "CONFIG"));
  EXPECT_TRUE(fs::is_symlink(target_ / "EMPTY"));
}

TEST_F(InstallRemovalTest, ADamagedOrMissingRecordRemovesNothing) {
  Install("CONFIG", "defaults");
  EXPECT_EQ(os::RemoveRecordedInstallation(fd_).record, os::RecordReadState::kMissing);
  ASSERT_TRUE(os::WriteInstallRecordAt(fd_, record_));
  { std::ofstream(target_ / os::kInstallRecordName, std::ios::app) << "file garbage\n"; }
  const os::Removal removal = os::RemoveRecordedInstallation(fd_);
  EXPECT_EQ(removal.record, os::RecordReadState::kDamaged);
  EXPECT_EQ(removal.damaged_line, 3);
  EXPECT_TRUE(removal.items.empty());
  EXPECT_TRUE(fs::exists(target_ / "CONFIG"));
  EXPECT_TRUE(fs::exists(target_ / os::kInstallRecordName));
}

}  // namespace
