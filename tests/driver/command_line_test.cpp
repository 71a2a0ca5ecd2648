// qinstall's command line: which mode each argument list gives, and the usage errors.

#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/project_version.h"

namespace {

using driver::CommandMode;

// One command line with its expected mode. error_part is checked only for usage errors, as a
// substring of the parser's message.
struct LineCase {
  std::vector<std::string> args;
  CommandMode mode;
  std::string error_part;  // for kUsageError: part of the one-line reason
};

TEST(CommandLineTest, ModesAndUsageErrors) {
  // Each row shows how the parser reads an option's value. A value given as "--x=v" is taken
  // whatever it looks like: "--target=-" and "--target=--x" pass. A separate value that is empty
  // or starts with '-' is refused, except "-3" for --components. A mode flag such as --help wins
  // even after a valid --target. A sign does not make a different component, so "1,-1" names one
  // twice.
  const LineCase cases[] = {
      {{}, CommandMode::kInteractive, ""},
      {{"--help"}, CommandMode::kHelp, ""},
      {{"--version"}, CommandMode::kVersion, ""},
      {{"--check"}, CommandMode::kCheck, ""},
      {{"--list"}, CommandMode::kList, ""},
      {{"--target", "/t", "--help"}, CommandMode::kHelp, ""},
      {{"--target", "/t"}, CommandMode::kUnattended, ""},
      {{"--target=/t", "--accept-licence"}, CommandMode::kUnattended, ""},
      {{"--bogus"}, CommandMode::kUsageError, "unknown option \"--bogus\""},
      {{"-h"}, CommandMode::kUsageError, "unknown option"},
      {{"/t"}, CommandMode::kUsageError, "unexpected argument \"/t\""},
      {{"--accept-licence"}, CommandMode::kUsageError, "--target is missing"},
      {{"--target"}, CommandMode::kUsageError, "--target needs a value"},
      {{"--target", ""}, CommandMode::kUsageError, "--target needs a directory"},
      {{"--target", "/a", "--target", "/b"}, CommandMode::kUsageError, "given twice"},
      {{"--target", "/t", "--components"}, CommandMode::kUsageError, "--components needs a value"},
      {{"--target", "/t", "--components", "6"}, CommandMode::kUsageError, "\"6\" is not"},
      {{"--target", "/t", "--components", "0"}, CommandMode::kUsageError, "\"0\" is not"},
      {{"--target", "/t", "--components", "8"}, CommandMode::kUsageError, "\"8\" is not"},
      {{"--target", "/t", "--components", "1,,2"}, CommandMode::kUsageError, "\"\" is not"},
      {{"--target", "/t", "--components", "12"}, CommandMode::kUsageError, "\"12\" is not"},
      {{"--target", "/t", "--components", "1,-1"}, CommandMode::kUsageError, "named twice"},
      {{"--target", "/t", "--components", "x"}, CommandMode::kUsageError, "\"x\" is not"},
      // An option, or a name that begins like one, where the value belongs: the value is missing.
      {{"--target", "--accept-licence"},
       CommandMode::kUsageError,
       "--target needs a directory, and \"--accept-licence\" looks like an option"},
      {{"--target", "--accept-licence", "/t"}, CommandMode::kUsageError, "looks like an option"},
      {{"--accept-licence", "--target", "--components", "2"},
       CommandMode::kUsageError,
       "\"--components\" looks like an option"},
      {{"--target", "--help"}, CommandMode::kUsageError, "\"--help\" looks like an option"},
      {{"--target", "-"}, CommandMode::kUsageError, "for a directory of that name, write ./-)"},
      {{"--target", "-x"}, CommandMode::kUsageError, "write ./-x"},
      // The install record's removal and the run's log.
      {{"--uninstall", "/t"}, CommandMode::kUninstall, ""},
      {{"--uninstall=/t", "--log", "/l"}, CommandMode::kUninstall, ""},
      {{"--log", "/l"}, CommandMode::kInteractive, ""},
      {{"--log=/l", "--target", "/t"}, CommandMode::kUnattended, ""},
      {{"--uninstall"}, CommandMode::kUsageError, "--uninstall needs a value"},
      {{"--uninstall", ""}, CommandMode::kUsageError, "--uninstall needs a directory"},
      {{"--uninstall", "--log", "/l"}, CommandMode::kUsageError, "\"--log\" looks like an option"},
      {{"--uninstall", "/a", "--uninstall", "/b"}, CommandMode::kUsageError, "given twice"},
      {{"--uninstall", "/a", "--target", "/b"}, CommandMode::kUsageError, "takes no --target"},
      {{"--uninstall", "/a", "--accept-licence"}, CommandMode::kUsageError, "takes no --target"},
      {{"--log", "-"}, CommandMode::kUsageError, "for a file of that name, write ./-)"},
      {{"--log", "/a", "--log", "/b"}, CommandMode::kUsageError, "--log is given twice"},
      {{"--log", "/l", "--accept-licence"}, CommandMode::kUsageError, "--target is missing"},
      {{"--components", "--target", "/t"},
       CommandMode::kUsageError,
       "--components needs a list, and \"--target\" is an option"},
      {{"--target", "/t", "--components", "--accept-licence"},
       CommandMode::kUsageError,
       "\"--accept-licence\" is an option"},
      {{"--target", "/t", "--components", "-"}, CommandMode::kUsageError, "\"-\" is not"},
      {{"--target", "/t", "--components="}, CommandMode::kUsageError, "--components needs a list"},
      {{"--target", "/t", "--components", ""}, CommandMode::kUsageError, "--components needs a"},
      {{"--target="}, CommandMode::kUsageError, "--target needs a directory"},
      {{"--target=", "/t"}, CommandMode::kUsageError, "--target needs a directory"},
      // Values that are what they seem.
      {{"--target", "/t", "--components", "-3"}, CommandMode::kUnattended, ""},
      {{"--target", "/t", "--components", "-3,2"}, CommandMode::kUnattended, ""},
      {{"--target=-", "--accept-licence"}, CommandMode::kUnattended, ""},
      {{"--target=--x", "--accept-licence"}, CommandMode::kUnattended, ""},
      {{"--target", "./-x", "--accept-licence"}, CommandMode::kUnattended, ""},
  };
  for (const LineCase& c : cases) {
    // The arguments are joined in brackets so that an empty argument shows as "[]" in a failure
    // message.
    std::string shown;
    for (const std::string& a : c.args)
      shown += "[" + a + "]";
    // Only the mode is compared for every case. The error text is checked below only for
    // kUsageError, and an empty error_part would match any message.
    const driver::CommandLine line = driver::ParseCommandLine(c.args);
    EXPECT_EQ(line.mode, c.mode) << shown;
    if (c.mode == CommandMode::kUsageError) {
      EXPECT_NE(line.error.find(c.error_part), std::string::npos) << shown << ": " << line.error;
    }
  }
}

TEST(CommandLineTest, TargetAndComponentsAreKept) {
  // The options come in an unusual order, and the target holds a space and a non-ASCII letter;
  // both must come back byte for byte.
  const driver::CommandLine line = driver::ParseCommandLine(
      {"--components", "2,-3,+7", "--accept-licence", "--target", "/tmp/ü dir"});
  ASSERT_EQ(line.mode, CommandMode::kUnattended);
  EXPECT_EQ(line.target, "/tmp/ü dir");
  EXPECT_TRUE(line.accept_licence);
  ASSERT_EQ(line.components.size(), 3u);
  // The components keep the list's order. The sign sets on: '-' turns one off, and '+' or no sign
  // turns it on. For example, "-3" gives number 3 with on false.
  EXPECT_EQ(line.components[0].number, 2);
  EXPECT_TRUE(line.components[0].on);
  EXPECT_EQ(line.components[1].number, 3);
  EXPECT_FALSE(line.components[1].on);
  EXPECT_EQ(line.components[2].number, 7);
  EXPECT_TRUE(line.components[2].on);
}

TEST(CommandLineTest, UninstallDirectoryAndLogFileAreKept) {
  driver::CommandLine line = driver::ParseCommandLine({"--log", "/tmp/a log", "--uninstall", "/o"});
  ASSERT_EQ(line.mode, CommandMode::kUninstall);
  // The uninstall directory is stored in the same target field that --target fills.
  EXPECT_EQ(line.target, "/o");
  EXPECT_EQ(line.log, "/tmp/a log");
  // --log alone keeps the interactive mode and still stores the file name, here taken from the =
  // form.
  line = driver::ParseCommandLine({"--log=run.log"});
  ASSERT_EQ(line.mode, CommandMode::kInteractive);
  EXPECT_EQ(line.log, "run.log");
}

TEST(CommandLineTest, UsageNamesEveryExitCodeAndVersionTheRelease) {
  const std::string usage = driver::UsageText();
  for (int code : {driver::kExitInstalled, driver::kExitUsage, driver::kExitControlFile,
                   driver::kExitPackage, driver::kExitFileFailed, driver::kExitUnpackFailed,
                   driver::kExitLicenceRefused, driver::kExitKept, driver::kExitNoRecord}) {
    // Each exit code must appear in the usage text at the start of a line, indented by two blanks
    // and followed by two, as in "\n  3  " for code 3.
    EXPECT_NE(usage.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
  }
  // The version text must contain the project version string.
  EXPECT_NE(driver::VersionText().find(std::string(platform::kProjectVersion)), std::string::npos);
}

}  // namespace
