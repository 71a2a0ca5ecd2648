// Staging directories: files written into a private directory and put in place as a whole, or
// not at all; final names found without regard to case; the lead's handle kept; and the removal
// that every way out of the process runs, which reaches the directory by its handles.

#include "os/staging_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os/file_services.h"
#include "platform/ending_signals.h"
#include "platform/files_in_progress.h"

namespace {

namespace fs = std::filesystem;

class StagingDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_staging_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fd_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY);
  }
  void TearDown() override {
    ::close(fd_);
    fs::remove_all(root_);
  }
  std::string Read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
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
  // Stages name with text as its content; false when it cannot be staged.
  static bool Stage(os::StagingDirectory& staging, const std::string& name,
                    const std::string& text) {
    const int fd = os::StageFileAt(staging, name, os::StagedFinalName(staging, name));
    if (fd < 0) return false;
    if (os::FileWrite(fd, text.data(), static_cast<int32_t>(text.size())) !=
        static_cast<int32_t>(text.size())) {
      return false;
    }
    return os::FinishStagedFile(staging);
  }
  fs::path root_;
  int fd_ = -1;
};

TEST_F(StagingDirectoryTest, ReplacesWhateverStandsAtTheNamesAndNothingElse) {
  std::ofstream(root_ / "victim") << "victim";
  std::ofstream(root_ / "OLD.TXT") << "a longer old content";
  fs::create_symlink(root_ / "victim", root_ / "LINK.TXT");
  fs::create_symlink(root_ / "nowhere", root_ / "DANGLING");
  os::StagingDirectory staging;
  ASSERT_TRUE(os::OpenStaging(fd_, {}, staging));
  EXPECT_EQ(platform::FilesInProgress(), 1);
  for (const char* name : {"NEW.TXT", "OLD.TXT", "LINK.TXT", "DANGLING"})
    ASSERT_TRUE(Stage(staging, name, name)) << name;
  EXPECT_EQ(Read(root_ / "OLD.TXT"), "a longer old content") << "nothing moves before the commit";
  EXPECT_TRUE(os::CommitStaging(staging).done);
  for (const char* name : {"NEW.TXT", "OLD.TXT", "LINK.TXT", "DANGLING"}) {
    EXPECT_FALSE(fs::is_symlink(root_ / name)) << name;
    EXPECT_EQ(Read(root_ / name), name);
  }
  EXPECT_EQ(Read(root_ / "victim"), "victim");
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"DANGLING", "LINK.TXT", "NEW.TXT", "OLD.TXT", "victim"}));
  EXPECT_EQ(platform::FilesInProgress(), 0);
}

TEST_F(StagingDirectoryTest, ADiscardedGroupLeavesNoTrace) {
  std::ofstream(root_ / "KEEP.TXT") << "kept";
  fs::create_directories(root_ / "DIR.TXT" / "inside");
  os::StagingDirectory staging;
  ASSERT_TRUE(os::OpenStaging(fd_, "KEEP.TXT", staging));
  EXPECT_TRUE(Stage(staging, "KEEP.TXT", "discarded"));
  EXPECT_FALSE(Stage(staging, "DIR.TXT", "cannot take the place of a directory"));
  const int open = os::StageFileAt(staging, "CUT.TXT", "CUT.TXT");
  ASSERT_GE(open, 0);  // a file being written when the group is given up
  os::DiscardStaging(staging);
  EXPECT_EQ(Read(root_ / "KEEP.TXT"), "kept");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DIR.TXT", "DIR.TXT/inside", "KEEP.TXT"}));
  EXPECT_EQ(platform::FilesInProgress(), 0);
}

TEST_F(StagingDirectoryTest, NamesAreFoundWithoutRegardToCaseAndTheLaterFileWins) {
  std::ofstream(root_ / "README.TXT") << "old";
  os::StagingDirectory staging;
  ASSERT_TRUE(os::OpenStaging(fd_, {}, staging));
  ASSERT_TRUE(Stage(staging, "readme.txt", "new"));
  ASSERT_TRUE(Stage(staging, "Two.Txt", "first"));
  ASSERT_TRUE(Stage(staging, "TWO.TXT", "second"));
  ASSERT_TRUE(os::CommitStaging(staging).done);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"README.TXT", "Two.Txt"}));
  EXPECT_EQ(Read(root_ / "README.TXT"), "new");
  EXPECT_EQ(Read(root_ / "Two.Txt"), "second");
}

// The lead's handle reads what was written, after the commit too; a lead the group does not
// write is deleted on the commit (the group replaces the whole of its files), never before.
TEST_F(StagingDirectoryTest, TheLeadIsKeptOpenOrDeletedOnTheCommit) {
  std::ofstream(root_ / "guide.src") << "old guide";
  os::StagingDirectory staging;
  ASSERT_TRUE(os::OpenStaging(fd_, "GUIDE.SRC", staging));
  ASSERT_TRUE(Stage(staging, "GUIDE.SRC", "the new guide"));
  ASSERT_TRUE(os::CommitStaging(staging).done);
  ASSERT_GE(staging.lead_fd, 0);
  char text[32] = {};
  EXPECT_EQ(::pread(staging.lead_fd, text, sizeof text, 0), 13);
  EXPECT_EQ(std::string(text), "the new guide");
  EXPECT_EQ(Read(root_ / "guide.src"), "the new guide");
  os::DiscardStaging(staging);
  EXPECT_EQ(staging.lead_fd, -1);

  ASSERT_TRUE(os::OpenStaging(fd_, "GUIDE.SRC", staging));
  ASSERT_TRUE(Stage(staging, "OTHER.TXT", "other"));
  EXPECT_TRUE(fs::exists(root_ / "guide.src"));
  ASSERT_TRUE(os::CommitStaging(staging).done);
  EXPECT_EQ(staging.lead_fd, -1);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"OTHER.TXT"}));
}

// A signal that ends the process removes the staging directory with every file in it, through
// its handles: also when the directory it lies in was renamed meanwhile, and with far more files
// than there are slots for files in progress.
TEST_F(StagingDirectoryTest, AnEndingSignalRemovesTheStagingDirectoryByItsHandles) {
  fs::create_directories(root_ / "target");
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::RemoveFilesOnEndingSignals();
      const int target = ::open((root_ / "target").c_str(), O_RDONLY | O_DIRECTORY);
      os::StagingDirectory staging;
      if (!os::OpenStaging(target, {}, staging)) ::_exit(98);
      for (int i = 0; i < 300; ++i) {
        if (!Stage(staging, "F" + std::to_string(i), std::string(100, 'x'))) ::_exit(97);
      }
      if (os::StageFileAt(staging, "CUT", "CUT") < 0) ::_exit(96);
      fs::rename(root_ / "target", root_ / "moved");
      ::raise(signal);
      ::_exit(95);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Entries(), std::vector<std::string>{"moved"});
    fs::rename(root_ / "moved", root_ / "target");
  }
}

}  // namespace

namespace {

// Files of Unix entries lie in folders below the parent. A group that is discarded leaves none
// of the folders it made (and every folder that stood before, with what it held); a committed
// one has its files at their paths, and the lead may name such a path.
TEST_F(StagingDirectoryTest, UnixFilesGoToTheirFoldersAndADiscardRemovesTheFoldersItMade) {
  fs::create_directory(root_ / "bin");
  {
    os::StagingDirectory staging;
    ASSERT_TRUE(os::OpenStaging(fd_, {}, staging));
    const int fd = os::StageUnixFile(staging, {"bin", "new", "deeper", "tool"}, 0755);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(os::FinishStagedFile(staging));
    ASSERT_GE(os::StageUnixFile(staging, {"other", "file"}, 0644), 0);
    os::DiscardStaging(staging);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"bin"});
  {
    os::StagingDirectory staging;
    ASSERT_TRUE(os::OpenStaging(fd_, "bin/new/tool", staging));
    const int fd = os::StageUnixFile(staging, {"bin", "new", "tool"}, 0700);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(os::FileWrite(fd, "t", 1), 1);
    ASSERT_TRUE(os::FinishStagedFile(staging));
    EXPECT_TRUE(staging.lead_written);
    ASSERT_TRUE(os::CommitStaging(staging).done);
    EXPECT_GE(staging.lead_fd, 0);
    os::DiscardStaging(staging);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"bin", "bin/new", "bin/new/tool"}));
  EXPECT_EQ(Read(root_ / "bin/new/tool"), "t");
}

}  // namespace
