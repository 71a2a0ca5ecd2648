#include "platform/executable_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kProcLink = "/proc/self/exe";

// A scratch directory holding a program file and a link to it; the current directory is the
// scratch directory meanwhile.
class HostExecutablePathTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_exepath_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern);
    fs::create_directories(root_ / "bin");
    std::ofstream(root_ / "bin" / "qinstall") << "x";
    fs::create_symlink("bin/qinstall", root_ / "linked");
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }
  std::string Missing() const { return (root_ / "no-proc" / "self" / "exe").string(); }

  fs::path root_;
  fs::path old_cwd_;
};

TEST_F(HostExecutablePathTest, TheProcLinkWinsWhereItCanBeRead) {
  EXPECT_EQ(platform::HostExecutablePath(kProcLink, "./linked"), fs::read_symlink(kProcLink));
}

// Without /proc (a bare chroot) the name the program was started by stands in for the link.
TEST_F(HostExecutablePathTest, WithoutTheProcLinkTheStartNameIsResolved) {
  const std::string program = (root_ / "bin" / "qinstall").string();
  const struct {
    const char* started_as;
    std::string expected;
  } cases[] = {
      {"./bin/qinstall", program},  // from the current directory
      {"bin/../bin/qinstall", program},
      {"linked", program},  // a link is followed to the program itself
      {"./no-such-program", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.started_as != nullptr ? c.started_as : "(none)");
    EXPECT_EQ(platform::HostExecutablePath(Missing().c_str(), c.started_as), c.expected);
  }
  const std::string absolute = (root_ / "linked").string();
  EXPECT_EQ(platform::HostExecutablePath(Missing().c_str(), absolute.c_str()), program);
}

}  // namespace
