// The record of files in progress: every way out of the process removes what it holds (the
// runtime's Halt and fatal errors, and the signals that end the process while the terminal is
// held), and a file that is done is left alone.

#include "platform/files_in_progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/runtime.h"
#include "platform/terminal_signals.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class InProgressFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_progress_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* name : {"cut", "archive", "done"})
      std::ofstream(dir_ / name) << name;
  }
  void TearDown() override {
    RemoveFilesInProgress();
    fs::remove_all(dir_);
  }
  // Notes cut and archive, and notes done and forgets it again.
  void NoteThem() {
    ASSERT_GE(NoteFileInProgress((dir_ / "cut").string()), 0);
    ASSERT_GE(NoteFileInProgress((dir_ / "archive").string()), 0);
    ForgetFileInProgress(NoteFileInProgress((dir_ / "done").string()));
  }
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

// Regression: SIGTERM, SIGHUP and SIGQUIT during unpacking left the group's archive file and a
// file cut short behind; so did every other way out. Each way out, in a child process.
TEST_F(InProgressFiles, EveryWayOutRemovesThem) {
  struct Case {
    const char* what;
    int signal;  // 0: the runtime's own way out
    int32_t exit_code;
  };
  const Case cases[] = {
      {"Halt (the end of the run, the abort question's Yes)", 0, 0},
      {"a fatal runtime error", 0, kErrorOutOfMemory},
      {"SIGTERM", SIGTERM, 0},
      {"SIGHUP", SIGHUP, 0},
      {"SIGQUIT", SIGQUIT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"cut", "archive"})
      std::ofstream(dir_ / name) << name;
    auto run = [&] {
      struct rlimit no_core = {0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      NoteThem();
      if (c.signal != 0) {
        terminal::InstallSignalHandlers();
        ::raise(c.signal);
      } else if (c.exit_code != 0) {
        RunError(c.exit_code, 0);
      } else {
        Halt(0);
      }
      std::_Exit(99);
    };
    if (c.signal != 0) {
      EXPECT_EXIT(run(), testing::KilledBySignal(c.signal), "");
    } else {
      EXPECT_EXIT(run(), testing::ExitedWithCode(c.exit_code), "");
    }
    EXPECT_EQ(Left(), std::vector<std::string>{"done"});
  }
}

TEST_F(InProgressFiles, AStaleNoteDoesNotForgetTheFileNotedAfterIt) {
  const int first = NoteFileInProgress((dir_ / "cut").string());
  ASSERT_GE(first, 0);
  EXPECT_EQ(FilesInProgress(), 1);
  RemoveFilesInProgress();  // a way out that did not end the process
  EXPECT_EQ(FilesInProgress(), 0);
  const int second = NoteFileInProgress((dir_ / "archive").string());
  ASSERT_GE(second, 0);
  EXPECT_NE(second, first);
  ForgetFileInProgress(first);
  EXPECT_EQ(FilesInProgress(), 1);
  ForgetFileInProgress(second);
  EXPECT_EQ(FilesInProgress(), 0);
  EXPECT_EQ(Left(), (std::vector<std::string>{"archive", "done"}));
}

// A noted directory goes once the file noted in it is gone, whichever slot either took.
TEST_F(InProgressFiles, ANotedDirectoryGoesAfterTheFilesInIt) {
  for (bool directory_first : {true, false}) {
    SCOPED_TRACE(directory_first ? "directory noted first" : "file noted first");
    const fs::path holder = dir_ / "holder";
    fs::create_directory(holder);
    std::ofstream(holder / "a") << "file";
    // A note taken and given back first leaves a free slot before the others.
    const int spare = NoteFileInProgress((dir_ / "none").string());
    ForgetFileInProgress(spare);
    if (directory_first) {
      ASSERT_GE(NoteFileInProgress(holder.string()), 0);
      ASSERT_GE(NoteFileInProgress((holder / "a").string()), 0);
    } else {
      ASSERT_GE(NoteFileInProgress((holder / "a").string()), 0);
      ASSERT_GE(NoteFileInProgress(holder.string()), 0);
    }
    RemoveFilesInProgress();
    EXPECT_FALSE(fs::exists(holder));
    EXPECT_EQ(FilesInProgress(), 0);
  }
}

// Regression: a file noted by its path through a short alias (a link noted before it, in an
// earlier slot) stayed behind, since the link was removed first and the path led nowhere.
TEST_F(InProgressFiles, AFileNotedThroughAnAliasGoesBeforeTheAlias) {
  const fs::path alias = dir_ / "alias";
  fs::create_directory(alias);
  fs::create_directory_symlink(dir_, alias / "a");
  ASSERT_GE(NoteFileInProgress(alias.string()), 0);
  ASSERT_GE(NoteFileInProgress((alias / "a").string()), 0);
  ASSERT_GE(NoteFileInProgress((alias / "a" / "cut").string()), 0);
  RemoveFilesInProgress();
  EXPECT_FALSE(fs::exists(alias));
  EXPECT_EQ(Left(), (std::vector<std::string>{"archive", "done"}));
  EXPECT_EQ(FilesInProgress(), 0);
}

TEST_F(InProgressFiles, RefusesWhatItCouldNotRemove) {
  EXPECT_EQ(NoteFileInProgress(""), -1);
  EXPECT_EQ(NoteFileInProgress(std::string(kFileInProgressPathBytes, 'x')), -1);
  EXPECT_EQ(NoteFileInProgress(std::string("a\0b", 3)), -1);
  std::vector<int> notes;
  for (int i = 0; i < kFilesInProgressSlots; ++i)
    notes.push_back(NoteFileInProgress((dir_ / "none").string()));
  EXPECT_EQ(NoteFileInProgress((dir_ / "none").string()), -1) << "every slot in use";
  for (int note : notes)
    ForgetFileInProgress(note);
  EXPECT_EQ(FilesInProgress(), 0);
}

// A staging directory is noted by handles: its removal empties it through its own handle, with
// many more files than slots, and removes it from its parent's, also after the parent was
// renamed; one noted before its handle was set (just made, still empty) goes too.
TEST_F(InProgressFiles, AStagingDirectoryGoesByItsHandlesWithEverythingInIt) {
  fs::create_directories(dir_ / "target" / ".qv-full");
  fs::create_directories(dir_ / "target" / ".qv-empty");
  for (int i = 0; i < 500; ++i)
    std::ofstream(dir_ / "target" / ".qv-full" / ("file" + std::to_string(i))) << i;
  const int parent = ::open((dir_ / "target").c_str(), O_RDONLY | O_DIRECTORY);
  const int full = ::open((dir_ / "target" / ".qv-full").c_str(), O_RDONLY | O_DIRECTORY);
  const int note = NoteStagingInProgress(parent, ".qv-full");
  ASSERT_GE(note, 0);
  SetStagingHandle(note, full);
  ASSERT_GE(NoteStagingInProgress(parent, ".qv-empty"), 0);
  fs::rename(dir_ / "target", dir_ / "moved");
  RemoveFilesInProgress();
  EXPECT_TRUE(fs::is_empty(dir_ / "moved"));
  EXPECT_EQ(FilesInProgress(), 0);
  ::close(full);
  ::close(parent);
}

}  // namespace
}  // namespace platform
