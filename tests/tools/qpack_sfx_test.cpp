// qpack sfx: the one-file installer it writes from the demo package, and what it refuses.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archive/one_file_layout.h"
#include "platform/tiny_elf.h"
#include "tests/tools/host_file_bytes.h"
#include "tools/qpack/command_table.h"

namespace {

namespace fs = std::filesystem;
using tools_test::ReadFile;
using tools_test::WriteFile;

// Each test gets its own scratch folder from mkdtemp, holding a small ELF program as the stub;
// TearDown removes the folder and everything in it.
class QpackSfx : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_qpack_sfx_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The control file and package are read from the build folder, outside the scratch folder, so
    // Names() lists only what the tests write there.
    control_ = std::string(QUORVANE_BIN_DIR) + "/qinstall.HLP";
    package_ = std::string(QUORVANE_BIN_DIR) + "/qinstall.BIN";
    stub_ = (dir_ / "stub").string();
    WriteFile(stub_, platform_test::TinyElf());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Both streams are emptied first, so out_ and err_ hold only this call's output; the case loop
  // and UsageErrors depend on that.
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return tools::QpackMain(args, out_, err_);
  }
  // The names in the scratch folder: a refusal leaves no temporary file behind.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::string control_, package_, stub_;
  std::ostringstream out_, err_;
};

TEST_F(QpackSfx, WritesTheStubAndBothFilesWithATrailerThatChecks) {
  const std::string output = (dir_ / "setup.run").string();
  ASSERT_EQ(Run({"sfx", "--stub", stub_, control_, package_, output}), tools::kQpackOk)
      << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_NE(out_.str().find("setup.run: one-file installer"), std::string::npos) << out_.str();
  // CheckOneFile reads the trailer back; the offsets and lengths it reports are then used to cut
  // each part out of the written bytes.
  const archive::OneFile found = archive::CheckOneFile(output);
  ASSERT_EQ(found.state, archive::OneFileState::kSound);
  const std::string bytes = ReadFile(output);
  const archive::OneFileLayout& l = found.layout;
  EXPECT_EQ(bytes.substr(0, static_cast<std::size_t>(l.stub_length)), ReadFile(stub_));
  EXPECT_EQ(bytes.substr(static_cast<std::size_t>(l.control_offset),
                         static_cast<std::size_t>(l.control_length)),
            ReadFile(control_));
  EXPECT_EQ(bytes.substr(static_cast<std::size_t>(l.package_offset),
                         static_cast<std::size_t>(l.package_length)),
            ReadFile(package_));
  // umask can only be read by setting it, so it is set to 0 and put back at once. The expected
  // mode is 0755 with the masked bits cleared: umask 022 gives 0755, umask 077 gives 0700.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(output).permissions(),
            static_cast<fs::perms>(0755 & ~static_cast<unsigned>(mask)));
  // Exactly the output and the stub: nothing else is left in the folder.
  EXPECT_EQ(Names(), (std::vector<std::string>{"setup.run", "stub"}));
}

// Without --stub, the qinstall beside the running program (here the test program's folder).
TEST_F(QpackSfx, TakesTheQinstallBesideItByDefault) {
  const std::string output = (dir_ / "setup.run").string();
  ASSERT_EQ(Run({"sfx", control_, package_, output}), tools::kQpackOk) << err_.str();
  const archive::OneFile found = archive::CheckOneFile(output);
  ASSERT_EQ(found.state, archive::OneFileState::kSound);
  // The stub part has the same length as the qinstall file in the build folder, which shows that
  // file was used as the stub.
  EXPECT_EQ(found.layout.stub_length,
            static_cast<int64_t>(fs::file_size(std::string(QUORVANE_BIN_DIR) + "/qinstall")));
}

TEST_F(QpackSfx, WarnsOfADynamicStub) {
  // An ELF that names an interpreter counts as dynamically linked; the run still succeeds, and the
  // warning quotes that interpreter path.
  WriteFile(stub_, platform_test::TinyElf("/lib64/ld-linux-x86-64.so.2"));
  ASSERT_EQ(Run({"sfx", "--stub=" + stub_, control_, package_, (dir_ / "o").string()}),
            tools::kQpackOk);
  EXPECT_NE(err_.str().find("warning: the stub '" + stub_ + "' is linked dynamically"),
            std::string::npos)
      << err_.str();
  EXPECT_NE(err_.str().find("/lib64/ld-linux-x86-64.so.2"), std::string::npos);
}

TEST_F(QpackSfx, RefusesWhatWouldNotMakeASoundInstallerAndWritesNothing) {
  const std::string one_file = (dir_ / "made").string();
  // A sound one-file installer, built first so that a later case can offer it as a stub.
  ASSERT_EQ(Run({"sfx", "--stub", stub_, control_, package_, one_file}), tools::kQpackOk);
  const std::string script = (dir_ / "script").string();
  WriteFile(script, "#!/bin/sh\n");
  const std::string appended = (dir_ / "appended").string();
  WriteFile(appended, platform_test::TinyElf() + "extra");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string words;
  };
  const std::vector<Case> cases = {
      {"a one-file installer as stub",
       {"--stub", one_file, control_, package_},
       "is a one-file installer already"},
      {"a script as stub", {"--stub", script, control_, package_}, "is not a program"},
      {"bytes behind the stub's image",
       {"--stub", appended, control_, package_},
       "where its program image ends"},
      {"no stub", {"--stub", (dir_ / "none").string(), control_, package_}, "cannot read the stub"},
      {"the package as control file",
       {"--stub", stub_, package_, package_},
       "is not a control file"},
      {"the control file as package",
       {"--stub", stub_, control_, control_},
       "not a package archive"},
      {"no package",
       {"--stub", stub_, control_, (dir_ / "none.BIN").string()},
       "cannot read the package archive"},
  };
  // Every case writes to the same output path "out", which must not exist after the refusal.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"sfx"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back((dir_ / "out").string());
    EXPECT_EQ(Run(args), tools::kQpackFailed) << c.name;
    EXPECT_NE(err_.str().find(c.words), std::string::npos) << c.name << ": " << err_.str();
    EXPECT_FALSE(fs::exists(dir_ / "out")) << c.name;
  }
  // Only the four inputs remain: no output and no temporary file from any refused case.
  EXPECT_EQ(Names(), (std::vector<std::string>{"appended", "made", "script", "stub"}));
}

TEST_F(QpackSfx, UsageErrors) {
  EXPECT_EQ(Run({"sfx"}), tools::kQpackUsage);
  // Two operands are one too few: CONTROL.HLP, PACKAGE.BIN and OUTPUT are all needed.
  EXPECT_EQ(Run({"sfx", control_, package_}), tools::kQpackUsage);
  EXPECT_EQ(Run({"sfx", "--stub"}), tools::kQpackUsage);
  // Because Run clears err_, the message checked on the next line comes from this call alone.
  EXPECT_EQ(Run({"sfx", "--stub", "a", "--stub", "b", "c", "d", "e"}), tools::kQpackUsage);
  EXPECT_NE(err_.str().find("--stub is given twice"), std::string::npos);
  // An option that the command does not know is a usage error, even with three operands given.
  EXPECT_EQ(Run({"sfx", "--fast", "c", "d", "e"}), tools::kQpackUsage);
  EXPECT_EQ(Run({"help", "sfx"}), tools::kQpackOk);
  EXPECT_NE(out_.str().find("usage: qpack sfx [--stub FILE] CONTROL.HLP PACKAGE.BIN OUTPUT"),
            std::string::npos);
}

}  // namespace
