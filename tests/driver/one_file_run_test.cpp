// The installer started from a one-file installer (qinstall with its control file and package
// inside, archive/one_file_layout.h), run in-process: the companions come from inside with
// nothing beside it, --check and --list tell the same package, and a broken file is refused
// before anything is read from it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "archive/archive_format.h"
#include "archive/byte_order.h"
#include "archive/one_file_fixture.h"
#include "control/control_file.h"
#include "driver/command_line.h"
#include "driver/one_file_start.h"
#include "driver/package_listing.h"
#include "driver/unattended_install.h"
#include "install_test_support.h"
#include "tools/archive/rar_writer.h"

namespace {

namespace fs = std::filesystem;
using install_test::ReadFile;
using install_test::WriteFile;

class OneFileRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_one_file_run_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    control_ =
        install_test::ControlFileBytes(ReadFile(install_test::kDemoDir + "/qinstall.hlp.txt"));
    package_ = install_test::Scrambled(
        install_test::PackageFromManifest(install_test::kDemoDir + "/package.manifest"));
    setup_ = (dir_ / "setup.run").string();
    WriteFile(setup_, one_file_test::OneFileOf(one_file_test::TinyElf(), control_, package_));
  }
  void TearDown() override {
    control::Control().missing_section = nullptr;
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::string control_, package_, setup_;
};

TEST_F(OneFileRunTest, InstallsFromInsideWithNothingBesideIt) {
  const driver::CommandLine line = driver::ParseCommandLine(
      {"--target", (dir_ / "target").string(), "--accept-licence", "--components", "3"});
  std::ostringstream out, err;
  EXPECT_EQ(driver::RunUnattended(line, setup_, out, err), driver::kExitInstalled) << err.str();
  EXPECT_TRUE(fs::exists(dir_ / "target" / "QUORVANE.CMD"));
  EXPECT_TRUE(fs::exists(dir_ / "target" / "REGISTER" / "ORDER.FRM"));
  EXPECT_TRUE(fs::exists(dir_ / "target" / "DOCUMENT" / "QUORVANE.DOC"));
  EXPECT_FALSE(fs::exists(dir_ / "setup.HLP"));
}

TEST_F(OneFileRunTest, CheckAndListTellThePackageInside) {
  std::ostringstream err;
  const archive::OneFile found = driver::CheckOwnFile(setup_, err);
  ASSERT_EQ(found.state, archive::OneFileState::kSound);
  std::ostringstream check;
  EXPECT_EQ(driver::RunCheck(setup_, found, check, err), driver::kExitInstalled) << err.str();
  EXPECT_NE(check.str().find("every SHA-256 matches"), std::string::npos) << check.str();
  EXPECT_NE(check.str().find("6 groups, 13 files"), std::string::npos) << check.str();
  std::ostringstream list;
  EXPECT_EQ(driver::RunList(setup_, list, err), driver::kExitInstalled) << err.str();
  for (const char* words :
       {"  3  off  Registration forms\n", "  1  on   Request tools\n",
        "group 3: component 2, into TEMPLATE/, lead REQUEST.TPL\n", "    NOTFOUND.TPL  "}) {
    EXPECT_NE(list.str().find(words), std::string::npos) << words << " in\n" << list.str();
  }
  EXPECT_EQ(err.str(), "");
}

// The companions beside a plain program are read as before, and --check tells them sound.
TEST_F(OneFileRunTest, APlainProgramReadsItsCompanionsBesideIt) {
  const std::string program = (dir_ / "qinstall").string();
  WriteFile(program, one_file_test::TinyElf());
  WriteFile(dir_ / "qinstall.HLP", control_);
  WriteFile(dir_ / "qinstall.BIN", package_);
  std::ostringstream out, err;
  const archive::OneFile found = driver::CheckOwnFile(program, err);
  EXPECT_EQ(found.state, archive::OneFileState::kPlainProgram);
  EXPECT_EQ(driver::RunCheck(program, found, out, err), driver::kExitInstalled) << err.str();
  EXPECT_EQ(out.str().find("one-file"), std::string::npos);
  WriteFile(dir_ / "qinstall.BIN", "");
  EXPECT_EQ(driver::RunCheck(program, found, out, err), driver::kExitPackage);
}

// Regression: --check walked the inner archives on its own and worded their faults its own way
// ("holds no archive", "a block at offset 20 is damaged: ..."). It takes the one block walk now
// and names each fault in the words of qpack l, t and bin verify; the exit code is as before.
TEST_F(OneFileRunTest, CheckNamesADamagedInnerArchiveInTheWalksWords) {
  const std::string program = (dir_ / "qinstall").string();
  WriteFile(program, one_file_test::TinyElf());
  WriteFile(dir_ / "qinstall.HLP", control_);
  const std::vector<uint8_t> sound =
      install_test::PackageFromManifest(install_test::kDemoDir + "/package.manifest");
  const size_t inner = 4 + 38;  // the first group's inner archive
  struct Case {
    size_t flipped;  // the byte of the inner archive whose bit 0 flips
    std::string words;
  };
  const Case cases[] = {
      {1, "not an archive (its marker or main header is wrong)"},
      {7 + 9,
       "damaged main header at offset 7: its header checksum does not match (the header is "
       "damaged)"},
      {20 + 20,
       "damaged block at offset 20: its header checksum does not match (the header is "
       "damaged)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    std::vector<uint8_t> image = sound;
    image[inner + c.flipped] ^= 1;
    WriteFile(dir_ / "qinstall.BIN", install_test::Scrambled(image));
    std::ostringstream out, err;
    const archive::OneFile found = driver::CheckOwnFile(program, err);
    EXPECT_EQ(driver::RunCheck(program, found, out, err), driver::kExitPackage);
    EXPECT_EQ(err.str().rfind("qinstall: ", 0), 0u) << err.str();
    EXPECT_NE(err.str().find(": the package archive is damaged: group 1 ("), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("): " + c.words + "\n"), std::string::npos) << err.str();
  }
}

TEST_F(OneFileRunTest, ABrokenOneFileIsRefusedWithOneLine) {
  const std::string whole = ReadFile(setup_);
  WriteFile(setup_, whole.substr(0, whole.size() - 1));
  std::ostringstream err;
  EXPECT_TRUE(driver::OneFileRefused(driver::CheckOwnFile(setup_, err)));
  EXPECT_EQ(err.str(), "qinstall: " + setup_ + ": this one-file installer is cut short (" +
                           std::to_string(whole.size() - 1) + " of " +
                           std::to_string(whole.size()) + " bytes): download it again\n");
  // A program file that cannot be read at all is run, looking beside itself.
  std::ostringstream none;
  EXPECT_FALSE(driver::OneFileRefused(driver::CheckOwnFile((dir_ / "absent").string(), none)));
  EXPECT_EQ(none.str(), "");
}

// Regression: --check, --list and the unattended run named the program, its companions and the
// target as typed, so an escape sequence or a line end in a folder's name reached the terminal.
// Each is shown with escapes now; a plain path is unchanged.
TEST_F(OneFileRunTest, PathsWithControlBytesAreShownWithEscapes) {
  const fs::path dir = dir_ / "m\x1b[31m\nX";
  const std::string shown = (dir_ / "m\\x1b[31m\\nX").string() + "/";
  fs::create_directories(dir);
  const std::string whole = ReadFile(setup_);
  WriteFile(dir / "setup.run", whole);
  WriteFile(dir / "cut.run", whole.substr(0, whole.size() - 1));
  WriteFile(dir / "bare", one_file_test::TinyElf());   // nothing beside it
  WriteFile(dir / "alone", one_file_test::TinyElf());  // its control file and no package
  WriteFile(dir / "alone.HLP", control_);
  WriteFile(dir / "plain", one_file_test::TinyElf());
  WriteFile(dir / "plain.HLP", control_);
  WriteFile(dir / "plain.BIN", package_);
  WriteFile(dir / "file", "not a folder\n");
  // A package whose entry NOTFOUND.TPL is named with an escape sequence instead.
  std::vector<uint8_t> image =
      install_test::PackageFromManifest(install_test::kDemoDir + "/package.manifest");
  const std::string stored = "NOTFOUND.TPL";
  const auto name = std::search(image.begin(), image.end(), stored.begin(), stored.end());
  ASSERT_NE(name, image.end());
  std::copy_n("\x1b[2JOUND.TPL", stored.size(), name);
  const size_t block = static_cast<size_t>(name - image.begin()) - archive::kFileBlockFixedSize;
  archive::StoreLe16(image.data() + block,
                     tools::RarHeaderChecksum(
                         image.data() + block,
                         static_cast<uint32_t>(archive::kFileBlockFixedSize + stored.size())));
  WriteFile(dir / "listed", one_file_test::TinyElf());
  WriteFile(dir / "listed.HLP", control_);
  WriteFile(dir / "listed.BIN", install_test::Scrambled(image));
  auto at = [&](const char* name) { return (dir / name).string(); };
  auto unattended = [&](const char* program, const std::string& target) {
    return [=](std::ostream& out, std::ostream& err) {
      const driver::CommandLine line =
          driver::ParseCommandLine({"--target", target, "--accept-licence"});
      return driver::RunUnattended(line, at(program), out, err);
    };
  };
  auto check = [&](const char* program) {
    return [=](std::ostream& out, std::ostream& err) {
      const archive::OneFile found = driver::CheckOwnFile(at(program), err);
      return driver::OneFileRefused(found) ? driver::kExitPackage
                                           : driver::RunCheck(at(program), found, out, err);
    };
  };
  struct Case {
    const char* what;
    std::function<int(std::ostream&, std::ostream&)> run;
    int code;
    bool on_out;        // the line is on standard output (else on standard error)
    std::string shown;  // what the line holds
  };
  const Case cases[] = {
      {"a one-file installer cut short", check("cut.run"), driver::kExitPackage, false,
       "qinstall: " + shown + "cut.run: this one-file installer is cut short"},
      {"--check of a one-file installer", check("setup.run"), driver::kExitInstalled, true,
       shown + "setup.run: a one-file installer of "},
      {"--check without a control file", check("bare"), driver::kExitControlFile, false,
       "qinstall: " + shown + "bare.HLP: Can't read helpfile."},
      {"an unattended run without a control file", unattended("bare", at("t")),
       driver::kExitControlFile, false, "qinstall: " + shown + "bare.HLP: Can't read helpfile."},
      {"an unattended run without a package", unattended("alone", at("t")), driver::kExitPackage,
       false, "qinstall: " + shown + "alone.BIN: The package archive"},
      {"--list of an entry named with control bytes",
       [&](std::ostream& out, std::ostream& err) {
         return driver::RunList(at("listed"), out, err);
       },
       driver::kExitInstalled, true, "    \\x1b[2JOUND.TPL  "},
      {"a target that cannot be made", unattended("plain", at("file") + "/t"),
       driver::kExitFileFailed, false, "qinstall: " + shown + "file/t: A file cannot be created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out, err;
    EXPECT_EQ(c.run(out, err), c.code) << err.str();
    const std::string text = c.on_out ? out.str() : err.str();
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << out.str();
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos) << err.str();
  }
}

}  // namespace
