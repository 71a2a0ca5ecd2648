// Pieces of the installation run: the progress bar, a package without groups, and the
// documentation export's notice and pause.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/byte_order.h"
#include "archive/extract_engine.h"
#include "driver/document_export.h"
#include "driver/progress_bar.h"
#include "install_test_support.h"
#include "os/install_record.h"
#include "platform/headless_screen.h"
#include "platform/keyboard.h"
#include "ui/window.h"

namespace install_test {
namespace {

TEST(ProgressBarText, ColourByteThenTheShareOfTheWidthInBlocks) {
  struct Case {
    int32_t offset, size;
    int16_t width;
    int blocks;
  };
  const Case cases[] = {{4, 100, 44, 1},    {50, 100, 44, 22},   {99, 100, 44, 43},
                        {100, 100, 44, 44}, {100, 100, 0, 0},    {1, 3, 3, 1},
                        {2, 3, 3, 2},       {3000, 3016, 44, 43}};
  for (const Case& c : cases) {
    os::ShortString text = driver::ProgressBarText(c.offset, c.size, c.width);
    SCOPED_TRACE(std::to_string(c.offset) + "/" + std::to_string(c.size) + " x " +
                 std::to_string(c.width));
    ASSERT_EQ(text.size(), static_cast<size_t>(c.blocks) + 1);
    EXPECT_EQ(static_cast<uint8_t>(text[0]), 0xED);
    for (int i = 1; i <= c.blocks; ++i)
      EXPECT_EQ(static_cast<uint8_t>(text[i]), 0xDB);
  }
}

using InstallationRun = InstallTest;

TEST_F(InstallationRun, APackageOfOnlyItsSignatureInstallsNothingAndEndsWithDone) {
  std::vector<uint8_t> image(demo_image_.begin(), demo_image_.begin() + 4);
  WriteFile(dir_ / "qinstall.BIN", Scrambled(image));
  RunResult r = Run({{ui::kKeyF2}, EnterTargetAndInstall(), {ui::kKeyEnter}});
  EXPECT_FALSE(r.ended);
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Shows(r.screens[2], "Quorvane has been installed.")) << Dump(r.screens[2]);
  EXPECT_FALSE(fs::exists(Target())) << "no group, no directory";
}

TEST_F(InstallationRun, KeysTypedAheadDuringTheRunDoNotAnswerTheDoneBox) {
  // Enter and Esc typed after F10, while the groups are unpacked: taken as the answer, either
  // would close the Done box before it is drawn.
  std::vector<uint16_t> form = EnterTargetAndInstall();
  form.push_back(ui::kKeyEnter);
  form.push_back(ui::kKeyEsc);
  RunResult r = Run({{ui::kKeyF2}, form, {ui::kKeyEnter}});
  EXPECT_FALSE(r.ended);
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Shows(r.screens[2], "Quorvane has been installed.")) << Dump(r.screens[2]);
  EXPECT_EQ(Row(r.screens[2], 24).rfind("Please register Quorvane", 0), 0u) << Dump(r.screens[2]);
}

TEST_F(InstallationRun, ALogoOfNoLinesLeavesTheBodyEmpty) {
  fs::remove(dir_ / "qinstall.BIN");  // the NoBin box stops the run below the logo's rows
  RunResult r = Run({{ui::kKeyEnter}});
  ASSERT_EQ(r.screens.size(), 1u);
  EXPECT_NE(Row(r.screens[0], 4).find('\xDB'), std::string::npos) << "the demo logo, row 1";

  std::string source = ReadFile(kDemoDir + "/qinstall.hlp.txt");
  const size_t logo = source.find("{Logo}\n9");
  ASSERT_NE(logo, std::string::npos);
  source.replace(logo, 8, "{Logo}\n0");
  WriteFile(dir_ / "qinstall.HLP", ControlFileBytes(source));
  ui::ResetUserInterface();
  r = Run({{ui::kKeyEnter}});
  ASSERT_EQ(r.screens.size(), 1u);
  for (int row = 4; row < 8; ++row)
    EXPECT_EQ(Row(r.screens[0], row), std::string(80, ' ')) << row;
}

// Regression: Ctrl+C during the extraction of a large entry was answered only once the whole
// group was unpacked, and Yes then left the group's archive file and a file cut short behind.
// The interruption raised right after the group's first entry is asked about before the large
// entry is done; Yes ends the run with nothing of the group (a group goes in whole or not at
// all), No lets the installation go on to its end.
TEST_F(InstallationRun, CtrlCDuringALargeEntryIsAskedAtOnce) {
  WriteFile(dir_ / "first.txt", "first");
  WriteFile(dir_ / "big.dat", std::string(4 << 20, 'b'));
  WriteFile(dir_ / "big.manifest",
            "date 1997-02-15 12:00:00\n"
            "group 0 .\n  lead FIRST.TXT\n  file FIRST.TXT first.txt\n  file BIG.DAT big.dat\n");
  WriteFile(dir_ / "qinstall.BIN",
            Scrambled(PackageFromManifest((dir_ / "big.manifest").string())));
  archive::Extraction().report = [](void*, const archive::EntryReport& report) {
    if (report.name->view() == "FIRST.TXT") platform::RaiseInterrupt();
  };
  struct Case {
    uint16_t answer;
    bool ended;
    std::vector<std::string> installed;
  };
  const Case cases[] = {{'y', true, {}}, {'n', false, {"BIG.DAT", "FIRST.TXT"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.answer));
    fs::remove_all(Target());
    ui::ResetUserInterface();
    platform::HeadlessResetKeyboard();  // the question the earlier case ended in never returned
    driver::ResetInstallState();
    driver::Install().executable_path = dir_.string() + "/qinstall";
    RunResult r = Run({{ui::kKeyF2}, EnterTargetAndInstall(), {c.answer}, {ui::kKeyEnter}});
    ASSERT_GE(r.screens.size(), 3u);
    EXPECT_TRUE(Shows(r.screens[2], "Do you really want to abort the installation?"))
        << Dump(r.screens[2]);
    EXPECT_EQ(r.ended, c.ended);
    EXPECT_EQ(Installed(), c.installed) << "no archive file, nothing of a group cut short";
    std::vector<std::string> everything;
    for (const auto& entry : fs::directory_iterator(Target()))
      if (entry.path().filename() != os::kInstallRecordName)
        everything.push_back(entry.path().filename());
    std::sort(everything.begin(), everything.end());
    EXPECT_EQ(everything, c.installed) << "no temporary file either";
  }
  archive::Extraction().report = nullptr;
  archive::Extraction().poll = nullptr;  // the run that was ended did not get to reset it
}

class DocumentExport : public InstallTest {
 protected:
  // Start-up has run (standing windows, control file); the export runs on its own.
  void SetUp() override {
    InstallTest::SetUp();
    ui_test::PlanKeyWaits({});
    platform::Runtime().exit_proc = ThrowRunEnded;
    bool ended = false;
    try {
      driver::StartUp(dir_.string() + "/qinstall", [] {});
    } catch (const RunEnded&) {
      ended = true;
    }
    ASSERT_FALSE(ended);
    driver::Install().target_directory = os::ShortString(dir_.string() + "/");
    fs::create_directory(dir_ / "DOCUMENT");
    before_ = ui_test::Capture();
  }
  void WriteSource(const std::string& name, const std::string& plain) {
    std::vector<uint8_t> bytes(plain.begin(), plain.end());
    tools::ScrambleImage(bytes);
    WriteFile(dir_ / name, std::string(bytes.begin(), bytes.end()));
  }
  // Exports the source at name below the scratch directory through its handle, as the run does.
  bool Export(const std::string& name) {
    archive::DocumentLead lead;
    lead.target_fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    lead.source_fd = ::open((dir_ / name).c_str(), O_RDONLY);
    lead.name = os::ShortString(name);
    const bool written = driver::ExportDocument(lead);
    if (lead.source_fd >= 0) ::close(lead.source_fd);
    ::close(lead.target_fd);
    return written;
  }
  Screen before_;
};

TEST_F(DocumentExport, TheNoticeStaysForTheSourceSizeOver150Milliseconds) {
  const std::string plain = "first\r\n" + std::string(1500, 'b') + "\r\n";  // 1509 bytes
  WriteSource("GUIDE.SRC", plain);
  const uint64_t start = platform::HeadlessClockMs();
  EXPECT_TRUE(Export("GUIDE.SRC"));
  EXPECT_EQ(platform::HeadlessClockMs() - start, 1509u / 150u);
  EXPECT_EQ(ui_test::Capture(), before_) << "the notice is closed again";
  EXPECT_TRUE(fs::exists(dir_ / "DOCUMENT/GUIDE.DOC"));
}

// Regression: the notice stayed for the source's size over 150 ms whatever that size, so a
// source of 256 MiB held the installation for half an hour after its .DOC was written.
TEST_F(DocumentExport, TheNoticeOfAHugeSourceStaysNoLongerThanItsLongestPause) {
  WriteSource("GUIDE.SRC", "first\r\nbody\r\n{EOF}\r\n");
  fs::resize_file(dir_ / "GUIDE.SRC", std::uintmax_t{256} << 20);  // sparse: small on disk
  const uint64_t start = platform::HeadlessClockMs();
  EXPECT_TRUE(Export("GUIDE.SRC"));
  EXPECT_EQ(platform::HeadlessClockMs() - start, driver::kLongestExportPauseMs);
  EXPECT_EQ(ui_test::Capture(), before_) << "the notice is closed again";
}

TEST_F(DocumentExport, AMissingSourceClosesTheNoticeAtOnce) {
  const uint64_t start = platform::HeadlessClockMs();
  EXPECT_TRUE(Export("NONE.SRC"));
  EXPECT_EQ(platform::HeadlessClockMs() - start, 0u);
  EXPECT_EQ(ui_test::Capture(), before_);
  EXPECT_TRUE(fs::is_empty(dir_ / "DOCUMENT"));
}

TEST_F(DocumentExport, WithoutTheDocumentDirectoryNothingIsWrittenButThePauseStays) {
  fs::remove(dir_ / "DOCUMENT");
  WriteSource("GUIDE.SRC", "first\r\n" + std::string(298, 'b') + "\r\n");  // 307 bytes
  const uint64_t start = platform::HeadlessClockMs();
  EXPECT_FALSE(Export("GUIDE.SRC"))
      << "a .DOC that cannot be created is a write failure for the caller to report";
  EXPECT_EQ(platform::HeadlessClockMs() - start, 2u);
  EXPECT_EQ(ui_test::Capture(), before_);
  EXPECT_FALSE(fs::exists(dir_ / "DOCUMENT"));
}

}  // namespace
}  // namespace install_test
