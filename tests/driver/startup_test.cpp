// Start-up and shutdown on the headless screen: the standing windows and the title banner, the
// control file beside the executable, the start-up error boxes, the fatal-error box with its
// exit code, a missing section, the abort question, and the screen given back at every end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "control/control_file.h"
#include "control/sections.h"
#include "driver/companion_files.h"
#include "driver/exit_handler.h"
#include "driver/startup.h"
#include "driver/title_banner.h"
#include "platform/out_of_memory.h"
#include "platform/runtime.h"
#include "tests/control/control_test_util.h"
#include "tests/ui/ui_test_support.h"
#include "ui/colour_schemes.h"
#include "ui/key_codes.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace {

using ui_test::Capture;
using ui_test::kInterrupt;
using ui_test::PlanKeyWaits;
using ui_test::Screen;
using ui_test::WaitScreens;

int& InstallRuns() {
  static int runs = 0;
  return runs;
}
void RecordInstall() {
  ++InstallRuns();
}

// Where a start-up error box with a text of n characters stands (0-based).
struct BoxPlace {
  int left, top;
};
BoxPlace ErrorBoxPlace(int text_width) {
  return {(82 - (text_width + 5)) / 2 - 1, (27 - 7) / 2 - 1};
}

// The folders of tests that have not reached their TearDown. A death test's child process runs
// SetUp and then ends inside the test, so it removes its folder on its way out.
std::vector<std::string>& UnfinishedFolders() {
  static std::vector<std::string> folders;
  return folders;
}

void RemoveUnfinishedFolders() {
  for (const std::string& folder : UnfinishedFolders()) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
}

class StartupTest : public ui_test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    char pattern[] = "/tmp/qv_startup_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    UnfinishedFolders().push_back(dir_);
    // Registered after the list exists, so that it runs before the list is destroyed.
    static const bool registered = std::atexit(RemoveUnfinishedFolders) == 0;
    (void)registered;
    InstallRuns() = 0;
    ui_test::PaintPattern();
    before_ = Capture();
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    std::erase(UnfinishedFolders(), dir_);
    // Start-up connected the missing-section box; later tests get the plain handler back.
    control::Control().missing_section = control::ReportMissingSectionAndHalt;
    driver::Standing() = driver::StandingWindows{};
    HeadlessTest::TearDown();
  }
  std::string Executable() const { return dir_ + "/qinstall"; }
  void WriteControl(const std::string& plain) {
    control_test::WriteScrambled(dir_ + "/qinstall.HLP", plain);
  }
  std::string dir_;
  Screen before_;
};

// A folder deeper than a short string holds: Cyrillic words of 30 bytes each.
std::string LongCyrillicFolder() {
  std::string folder;
  while (folder.size() <= os::kShortStringCapacity)
    folder += "/Загрузки_программы";
  return folder;
}

TEST_F(StartupTest, CompanionNamesAreTheExecutablesHostPathWithOnlyTheExtensionReplaced) {
  struct Case {
    std::string executable;
    std::string control;
  };
  const std::string deep = LongCyrillicFolder();
  const Case cases[] = {
      {"/opt/quorvane/qinstall", "/opt/quorvane/qinstall.HLP"},
      {"/opt/quorvane/install.exe", "/opt/quorvane/install.HLP"},
      {"/opt/q.v/qinstall", "/opt/q.v/qinstall.HLP"},  // a dot in a directory is no extension
      {"/opt/.hidden", "/opt/.HLP"},
      {"qinstall", "qinstall.HLP"},
      {"/home/user/Загрузки/qinstall", "/home/user/Загрузки/qinstall.HLP"},
      {"/home/user/下载/安装.exe", "/home/user/下载/安装.HLP"},
      {"/tmp/a\\b.c:d/setup", "/tmp/a\\b.c:d/setup.HLP"},  // a backslash and a colon are letters
      {std::string("/tmp/\xFF\xFE/q.v2.exe"), std::string("/tmp/\xFF\xFE/q.v2.HLP")},  // not UTF-8
      {deep + "/qinstall", deep + "/qinstall.HLP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(driver::CompanionPath(c.executable, driver::kControlExtension), c.control)
        << c.executable;
  }
  EXPECT_EQ(driver::CompanionPath("/opt/qinstall.exe", driver::kPackageExtension),
            "/opt/qinstall.BIN");
}

// Regression: the executable's path went through code page 437 and a short string, so a folder
// with Cyrillic or CJK letters, or one deeper than 255 bytes, showed "Can't read helpfile."
// although the control file lay beside the executable.
TEST_F(StartupTest, ControlFileBesideTheExecutableLoadsFromAnyFolder) {
  const std::string folders[] = {"/Загрузки", "/下载 ダウンロード", "/Ελληνικά αρχεία",
                                 LongCyrillicFolder()};
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    std::filesystem::create_directories(dir_ + folder);
    control_test::WriteScrambled(dir_ + folder + "/qinstall.HLP", "2.11-00-INST\r\n{Logo} 1\r\n");
    ui::ResetUserInterface();
    InstallRuns() = 0;
    PlanKeyWaits({{ui::kKeyEnter}});
    driver::StartUp(dir_ + folder + "/qinstall", RecordInstall);
    EXPECT_EQ(InstallRuns(), 1);
    EXPECT_TRUE(WaitScreens().empty()) << "no start-up box";
    platform::Runtime().exit_proc();
  }
}

TEST_F(StartupTest, NoControlFileShowsItsBoxOverTheStandingWindowsThenGivesTheScreenBack) {
  PlanKeyWaits({{ui::kKeyEnter}});
  driver::StartUp(Executable(), RecordInstall);
  EXPECT_EQ(InstallRuns(), 0);
  ASSERT_EQ(WaitScreens().size(), 1u);
  const Screen& s = WaitScreens()[0];
  // Title banner: framed, scheme 7, rows 1 to 4.
  EXPECT_EQ(s.Char(0, 0), ui::kFrameTopLeft);
  EXPECT_EQ(s.Attr(0, 0), 0x31);
  EXPECT_EQ(s.Text(1, 1, 15), " Quorvane v2.11");
  EXPECT_EQ(s.Char(3, 79), ui::kFrameBottomRight);
  // Body: plain, scheme 2, rows 5 to 24; status line: plain, scheme 1, row 25.
  EXPECT_EQ(s.Attr(4, 0), 0x1F);
  EXPECT_EQ(s.Attr(23, 79), 0x1F);
  EXPECT_EQ(s.Attr(24, 0), 0x70);
  EXPECT_EQ(s.Attr(24, 79), 0x70);
  EXPECT_EQ(driver::Standing().status_line, 2);
  // The box: 25 x 7 at column 28, row 10, title "Error", the text centred, OK selected.
  const BoxPlace box = ErrorBoxPlace(20);
  EXPECT_EQ(box.left, 27);
  EXPECT_EQ(s.Text(box.top, box.left + 8, 7), " Error ");
  EXPECT_EQ(s.Text(box.top + 1, box.left + 2, 20), "Can't read helpfile.");
  EXPECT_EQ(s.Attr(box.top + 1, box.left + 2), 0x4E);
  EXPECT_EQ(s.Text(box.top + 3, box.left + 9, 6), "  OK  ");
  EXPECT_EQ(s.Attr(box.top + 3, box.left + 9), 0x2F);
  // The body is the current window when start-up ends.
  EXPECT_EQ(ui::CurrentWindow()->scheme, ui::kSchemeBody);

  platform::Runtime().exit_proc();
  EXPECT_EQ(Capture(), before_);
  EXPECT_EQ(platform::Runtime().exit_proc, nullptr);  // handed back to what was there before
}

TEST_F(StartupTest, VersionLineDecidesBetweenTheInstallAndItsBox) {
  struct Case {
    std::string control;
    const char* box_text;  // nullptr: the install sequence runs
  };
  const Case cases[] = {
      {"2.11-00-INST\r\n{Logo} 1\r\n", nullptr},
      {"2.11-00-INST\r{Logo} 1", nullptr},  // a lone CR ends the line too
      {"2.11-00-INST", nullptr},            // the whole file is the version line
      {"2.11-00-INST \r\n", "Illegal version of helpfile."},
      {"2.11-00-inst\r\n", "Illegal version of helpfile."},
      {"2.11-00-INS\r\n", "Illegal version of helpfile."},
      {std::string(300, 'x'), "Illegal version of helpfile."},
      {"", "Can't read helpfile."},
  };
  for (const Case& c : cases) {
    ui::ResetUserInterface();
    InstallRuns() = 0;
    WriteControl(c.control);
    PlanKeyWaits({{ui::kKeyEnter}});
    driver::StartUp(Executable(), RecordInstall);
    if (c.box_text == nullptr) {
      EXPECT_EQ(InstallRuns(), 1) << c.control;
      EXPECT_TRUE(WaitScreens().empty()) << c.control;
    } else {
      EXPECT_EQ(InstallRuns(), 0) << c.control;
      ASSERT_EQ(WaitScreens().size(), 1u) << c.control;
      const std::string text = c.box_text;
      const BoxPlace box = ErrorBoxPlace(static_cast<int>(text.size()));
      EXPECT_EQ(WaitScreens()[0].Text(box.top + 1, box.left + 2, static_cast<int>(text.size())),
                text)
          << c.control;
    }
    platform::Runtime().exit_proc();
    EXPECT_EQ(Capture(), before_) << c.control;
  }
}

TEST_F(StartupTest, TitleBannerLaysOutOverTwoRows) {
  EXPECT_EQ(driver::TitleBanner().size(), driver::kTitleBannerLength);
  PlanKeyWaits({{ui::kKeyEnter}});
  driver::StartUp(Executable(), RecordInstall);
  const Screen& s = WaitScreens()[0];
  // Row 1: left text, "Installation " right-aligned to inner column 78 in A7.
  EXPECT_EQ(s.Text(1, 1, 55), " Quorvane v2.11 Enhanced SRIF Requestprocessor for OS/2");
  EXPECT_EQ(s.Attr(1, 1), 0x30);  // A0
  EXPECT_EQ(s.Attr(1, 2), 0x31);  // "Quorvane v2.11" in A6
  EXPECT_EQ(s.Attr(1, 16), 0x30);
  EXPECT_EQ(s.Text(1, 66, 13), "Installation ");
  EXPECT_EQ(s.Attr(1, 66), 0x3B);  // A7
  // Row 2 from its first column: the date in A6, then the maker's line in A0.
  EXPECT_EQ(s.Text(2, 1, 55), " (15-Feb-97)    " + std::string(driver::kMakerLine));
  EXPECT_EQ(s.Attr(2, 2), 0x31);
  EXPECT_EQ(s.Attr(2, 20), 0x30);
  platform::Runtime().exit_proc();
}

TEST_F(StartupTest, FatalErrorTextHasTheNumberAndAnEightDigitAddress) {
  const auto text = driver::FatalErrorText(216, 0xABCDEF);
  EXPECT_EQ(std::string(text.data()), "\x03Runtime error ~216~ at Addr ~00ABCDEF");
  EXPECT_EQ(std::string(driver::FatalErrorText(203, 0x1234567890ABCDEFull).data()),
            "\x03Runtime error ~203~ at Addr ~90ABCDEF");
}

// The exit procedure that was in place before start-up: it runs last on the exit chain and
// reports what the screen showed at the first key wait and what it shows now.
Screen& PaintedScreen() {
  static Screen screen;
  return screen;
}

void ReportAtExit() {
  for (const Screen& s : WaitScreens()) {
    for (int row = 8; row <= 16; ++row)
      std::fprintf(stderr, "wait: %s\n", s.Text(row, 0, 80).c_str());
  }
  if (!WaitScreens().empty()) {
    // The attribute of the first digit of the fatal error's number, if it is in the box.
    const Screen& s = WaitScreens()[0];
    const std::string row = s.Text(10, 0, 80);
    const std::size_t digit = row.find("216");
    if (digit != std::string::npos) std::fprintf(stderr, "number-attr=%02X\n", s.Attr(10, digit));
  }
  std::fprintf(stderr, "restored=%d code=%d pending=%d\n", Capture() == PaintedScreen() ? 1 : 0,
               platform::Runtime().exit_code, platform::Runtime().error_address != 0 ? 1 : 0);
}

class StartupEndTest : public StartupTest {
 protected:
  void SetUp() override {
    // The child starts afresh (it runs only this test), so nothing left over from earlier
    // tests in this process is part of the run whose end is checked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StartupTest::SetUp();
  }
  // Start-up in a child process whose run ends the process; install_sequence runs after a
  // control file with a good version line was loaded.
  void StartInChild(void (*install_sequence)(), std::vector<std::vector<uint16_t>> keys) {
    WriteControl("2.11-00-INST\r\n{Logo} 1\r\n");
    PaintedScreen() = before_;
    platform::Runtime().exit_proc = ReportAtExit;
    PlanKeyWaits(std::move(keys));
    driver::StartUp(Executable(), install_sequence);
    platform::Halt(0);
  }
};

void FailWithRuntimeError216() {
  platform::RunError(216, 0x0012ABCD);
}

TEST_F(StartupEndTest, FatalRuntimeErrorShowsItsBoxAndEndsWithItsNumber) {
  EXPECT_EXIT(StartInChild(FailWithRuntimeError216, {{ui::kKeyEnter}}),
              ::testing::ExitedWithCode(216),
              "Runtime error 216 at Addr 0012ABCD(.|\n)*number-attr=4F(.|\n)*restored=1 code=216 "
              "pending=0");
}

// What main sets up, then a request for more memory than there is, in the middle of the run.
void RunOutOfMemory() {
  platform::EndRunWhenMemoryRunsOut();
#if defined(__SANITIZE_ADDRESS__)
  std::get_new_handler()();  // the sanitizer's allocator reports a failed request itself
#else
  std::string text;
  text.reserve(std::size_t{1} << 60);
#endif
}

// Regression: the std::bad_alloc of a failed request was never caught: the run aborted with the
// screen left as the installer drew it and its files in progress behind.
TEST_F(StartupEndTest, MemoryThatRunsOutShowsTheFatalErrorBoxAndGivesTheScreenBack) {
  EXPECT_EXIT(StartInChild(RunOutOfMemory, {{ui::kKeyEnter}}), ::testing::ExitedWithCode(216),
              "Runtime error 216 at Addr(.|\n)*restored=1 code=216 pending=0");
}

void AskForAMissingSection() {
  control::FindSection("NoSuchSection");
}

TEST_F(StartupEndTest, MissingSectionShowsTheCorruptBoxAndEndsWithZero) {
  EXPECT_EXIT(StartInChild(AskForAMissingSection, {{ui::kKeyEnter}}), ::testing::ExitedWithCode(0),
              "Controlfile is corrupt(.|\n)*Can't continue(.|\n)*restored=1 code=0");
}

void WaitInABox() {
  ui::MessageBox(ui::kSchemeNotice, "Note", "waiting", ui::OkButtons(), 0);
  std::fputs("the run went on\n", stderr);
}

TEST_F(StartupEndTest, AbortQuestionAnsweredYesEndsWithZeroAndGivesTheScreenBack) {
  EXPECT_EXIT(StartInChild(WaitInABox, {{kInterrupt}, {'y'}}), ::testing::ExitedWithCode(0),
              "abbort this session(.|\n)*restored=1 code=0");
}

TEST_F(StartupEndTest, CtrlCAtTheFatalErrorBoxDoesNotChangeTheExitCode) {
  EXPECT_EXIT(StartInChild(FailWithRuntimeError216, {{kInterrupt, 'y', ui::kKeyEnter}}),
              ::testing::ExitedWithCode(216), "restored=1 code=216");
}

}  // namespace
