// Short aliases: a link in a private directory under /tmp that stands for a host path while one
// command runs, and goes again on every way out of the process.

#include "os/short_alias.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ending_signals.h"
#include "platform/files_in_progress.h"
#include "platform/runtime.h"

namespace os {
namespace {

namespace fs = std::filesystem;

class ShortAliasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_alias_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    target_ = dir_ / "a long directory name with blanks, Größe" / "the archive.rar";
    fs::create_directories(target_.parent_path());
    std::ofstream(target_) << "bytes";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  fs::path target_;
};

TEST_F(ShortAliasTest, StandsForThePathAndGoesWhenRemoved) {
  ShortAlias alias;
  std::string error;
  ASSERT_TRUE(MakeShortAlias(target_.string(), 'a', alias, error)) << error;
  EXPECT_LE(alias.name.size(), 20u);
  std::ifstream in(alias.name.str());
  std::string text;
  in >> text;
  EXPECT_EQ(text, "bytes");
  EXPECT_EQ(platform::FilesInProgress(), 2) << "the link and its directory";
  const std::string directory = alias.directory;
  RemoveShortAlias(alias);
  EXPECT_FALSE(fs::exists(directory));
  EXPECT_EQ(platform::FilesInProgress(), 0);
}

// Regression: a fatal runtime error or a signal that ended qpack or an unattended installation
// left the alias's directory (and, for qpack, its link) under /tmp. Each way out, in a child
// that writes where its alias is before it goes.
TEST_F(ShortAliasTest, EveryWayOutTakesTheAliasAlong) {
  struct Case {
    const char* what;
    int signal;  // 0: a fatal runtime error
  };
  const Case cases[] = {{"a fatal runtime error", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
  const fs::path where = dir_ / "where";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = [&] {
      struct rlimit no_core = {0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      platform::RemoveFilesOnEndingSignals();
      ShortAlias alias;
      std::string error;
      if (!MakeShortAlias(target_.string(), 'a', alias, error)) std::_Exit(98);
      std::ofstream(where) << alias.directory;
      if (c.signal != 0) ::raise(c.signal);
      if (c.signal == 0) QV_RUN_ERROR(platform::kErrorFileSeek);
      std::_Exit(99);
    };
    if (c.signal != 0) {
      EXPECT_EXIT(run(), testing::KilledBySignal(c.signal), "");
    } else {
      EXPECT_EXIT(run(), testing::ExitedWithCode(platform::kErrorFileSeek), "");
    }
    std::string directory;
    std::ifstream(where) >> directory;
    ASSERT_EQ(directory.rfind("/tmp/qv-", 0), 0u) << directory;
    EXPECT_FALSE(fs::exists(directory));
    EXPECT_TRUE(fs::exists(target_)) << "the aliased file itself stays";
  }
}

}  // namespace
}  // namespace os
