// The install sequence from the logo to the closing box, in-process on the headless screen with
// the demo package: every screen and branch of the install dialogue and the installation run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/byte_order.h"
#include "archive/package_format.h"
#include "driver/install_state.h"
#include "driver/run_log.h"
#include "file_size_limit.h"
#include "install_test_support.h"
#include "os/install_record.h"
#include "os/sha256.h"
#include "platform/headless_screen.h"
#include "platform/keyboard.h"
#include "ui/colour_schemes.h"

namespace install_test {
namespace {

const os::DosStamp kDemoStamp =
    ((17u << 9 | 2u << 5 | 15u) << 16) | (12u << 11);  // 1997-02-15 12:00

const std::vector<std::string> kDefaultFiles = {
    "DOCUMENT/FAQ.TXT", "DOCUMENT/QUORVANE.DOC", "DOCUMENT/QUORVANE.SRC", "DOCUMENT/WHATSNEW.TXT",
    "FILES.LST",        "QUORVANE.CFG",          "QUORVANE.CMD",          "QVSTAT.CMD",
    "QVUTIL.CMD",       "TEMPLATE/NOTFOUND.TPL", "TEMPLATE/REQUEST.TPL",  "TEMPLATE/STATUS.TPL"};

using InstallSequence = InstallTest;

// The full-screen run keeps the same install record as the unattended one, and its log, without
// a line of either on the screen.
TEST_F(InstallSequence, FullScreenRunWritesTheInstallRecordAndTheLog) {
  const fs::path log = dir_ / "run.log";
  ASSERT_TRUE(driver::OpenRunLog(log.string()));
  RunResult r = Run({{ui::kKeyF2}, EnterTargetAndInstall(), {ui::kKeyEnter}});
  driver::CloseRunLog();
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Shows(r.screens[2], "Quorvane has been installed.")) << Dump(r.screens[2]);
  const int fd = ::open(Target().c_str(), O_RDONLY | O_DIRECTORY);
  const os::RecordRead read = os::ReadInstallRecordAt(fd);
  ::close(fd);
  ASSERT_EQ(read.state, os::RecordReadState::kRead);
  std::vector<std::string> recorded;
  for (const os::RecordedFile& file : read.record.files) {
    recorded.push_back(file.path);
    const std::string bytes = ReadFile(Target() / file.path);
    EXPECT_EQ(file.size, bytes.size()) << file.path;
    EXPECT_EQ(file.digest, os::Sha256Of(std::span<const uint8_t>(
                               reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())))
        << file.path;
  }
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(recorded, kDefaultFiles);
  std::vector<std::string> folders = read.record.folders;
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"DOCUMENT", "TEMPLATE"}));
  const std::string text = ReadFile(log);
  for (const char* line :
       {"components: 0,1,2,4,5 on; target ", "installed QUORVANE.CMD (0.PAK) into \n",
        "skipped REGISTER.FRM (771.PAK): component 3 is off\n", "folder DOCUMENT: made\n",
        "file DOCUMENT/QUORVANE.DOC: put in place, ", "\ninstalled\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

TEST_F(InstallSequence, FullRunInstallsTheDefaultComponentsAndEndsWithDone) {
  RunResult r = Run({{ui::kKeyF2}, EnterTargetAndInstall(), {ui::kKeyEnter}});
  ASSERT_FALSE(r.ended);
  ASSERT_EQ(r.screens.size(), 3u);

  // The licence with its acceptance prompt, over the logo.
  EXPECT_TRUE(Shows(r.screens[0], " Licence agreement ")) << Dump(r.screens[0]);
  EXPECT_TRUE(Shows(r.screens[0], "F2 = accept the licence"));
  EXPECT_TRUE(Shows(r.screens[0], "Quorvane v2.11"));
  // The path form: toggles in their start states, field 1 highlighted.
  const Screen& form = r.screens[1];
  EXPECT_TRUE(Shows(form, "Request tools . . . . . . :  yes")) << Dump(form);
  EXPECT_TRUE(Shows(form, "Registration forms  . . . :   no"));
  EXPECT_TRUE(Shows(form, "Target directory:"));
  EXPECT_EQ(ui::Scheme(ui::kSchemeInputLine).attr[0], 0x1F);
  // The closing box over the Reg status.
  const Screen& done = r.screens[2];
  EXPECT_TRUE(Shows(done, " Done ")) << Dump(done);
  EXPECT_TRUE(Shows(done, "Quorvane has been installed."));
  EXPECT_EQ(Row(done, 24).rfind("Please register Quorvane", 0), 0u);

  EXPECT_EQ(Installed(), kDefaultFiles);
  EXPECT_EQ(ReadFile(Target() / "QUORVANE.CFG"), ReadFile(kDemoDir + "/payload/quorvane.cfg"));
  EXPECT_EQ(ReadFile(Target() / "TEMPLATE/REQUEST.TPL"),
            ReadFile(kDemoDir + "/payload/request.tpl"));
  for (const std::string& name : kDefaultFiles)
    EXPECT_EQ(StampOf(Target() / name), kDemoStamp) << name;
  EXPECT_EQ(ReadFile(Target() / "DOCUMENT/QUORVANE.DOC"),
            "Quorvane v2.11 - the manual\r\n\r\n"
            "  This manual belongs to the demo package of Quorvane Install.\r\n"
            "  It shows what a documentation source turns into.\r\n"
            "\r\n\r\n"
            "1 Introduction\r\n\r\n"
            "  Quorvane answers file requests from other systems.\r\n"
            "  Words between two tildes are highlighted on screen and plain in the .DOC file.\r\n"
            "2 Configuration\r\n\r\n"
            "  All settings are in QUORVANE.CFG in the target directory.\r\n"
            "  Trailing blanks and semicolons of a line are dropped\r\n"
            "Where to get help\r\n\r\n"
            "  Ask in the Quorvane echo.\r\n");
  std::string typed;
  for (char c : dir_.string() + "/out\\")
    typed += static_cast<char>(std::toupper(c));
  EXPECT_EQ(driver::Install().target_directory.str(), typed);
  EXPECT_TRUE(driver::Install().help_topic.empty());
}

TEST_F(InstallSequence, TogglesDecideTheComponents) {
  // Field 3 (registration forms) on, field 5 (documentation export) off.
  std::vector<uint16_t> keys = {ui::kKeyDown, ui::kKeyDown, ui::kKeyEnter,
                                ui::kKeyDown, ui::kKeyDown, ui::kKeyEnter};
  std::vector<uint16_t> rest = EnterTargetAndInstall();
  rest.erase(rest.begin());  // End: already on field 5, and End moves to field 6
  keys.push_back(ui::kKeyDown);
  keys.insert(keys.end(), rest.begin(), rest.end());
  RunResult r = Run({{ui::kKeyF2}, keys, {ui::kKeyEnter}});
  ASSERT_FALSE(r.ended);
  std::vector<std::string> expected = kDefaultFiles;
  // The documentation group belongs to component 5: neither its source nor the .DOC.
  expected.erase(std::find(expected.begin(), expected.end(), "DOCUMENT/QUORVANE.DOC"));
  expected.erase(std::find(expected.begin(), expected.end(), "DOCUMENT/QUORVANE.SRC"));
  expected.push_back("REGISTER/ORDER.FRM");
  expected.push_back("REGISTER/REGISTER.FRM");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Installed(), expected);
  EXPECT_TRUE(driver::Install().components[3]);
  EXPECT_FALSE(driver::Install().components[5]);
}

TEST_F(InstallSequence, MissingPackageShowsNoBinAndWritesNothing) {
  fs::remove(dir_ / "qinstall.BIN");
  RunResult r = Run({{ui::kKeyEnter}});
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.screens.size(), 1u);
  EXPECT_TRUE(Shows(r.screens[0], "was not found beside the installer.")) << Dump(r.screens[0]);
  EXPECT_TRUE(Shows(r.screens[0], "Reading the package archive ..."));
  EXPECT_FALSE(fs::exists(Target()));
}

// Packages that must be refused with BadBin before anything is written: each breaks one field
// of the demo package.
TEST_F(InstallSequence, RefusedPackagesShowBadBinBeforeTheLicence) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  const int32_t first = archive::kPackageSignatureSize;
  auto with_name = [&](int field, const std::string& name) {
    std::vector<uint8_t> image = demo_image_;
    uint8_t* p = image.data() + first + field;
    p[0] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), p + 1);
    return image;
  };
  std::vector<Case> cases = {
      {"another signature", demo_image_},
      {"first name with a directory", with_name(archive::kGroupFirstNameOffset, "..\\0.PAK")},
      {"first name with a slash", with_name(archive::kGroupFirstNameOffset, "X/0.PAK")},
      {"first name with a drive", with_name(archive::kGroupFirstNameOffset, "C:0.PAK")},
      {"first name ..", with_name(archive::kGroupFirstNameOffset, "..")},
      {"empty second name", with_name(archive::kGroupSecondNameOffset, "")},
      {"second name .", with_name(archive::kGroupSecondNameOffset, ".")},
      {"second name with a root", with_name(archive::kGroupSecondNameOffset, "\\ETC.TXT")},
      {"cut inside the last group's data",
       std::vector<uint8_t>(demo_image_.begin(), demo_image_.end() - 1)},
      {"stray bytes behind the last group", demo_image_},
      {"data size beyond the end", demo_image_},
  };
  cases[0].image[0] ^= 0x20;
  cases[9].image.insert(cases[9].image.end(), {1, 2, 3});
  archive::StoreLe32(cases[10].image.data() + first + archive::kGroupDataSizeOffset, 0x7FFFFFF0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir_ / "qinstall.BIN", Scrambled(c.image));
    driver::ResetInstallState();
    driver::Install().executable_path = dir_.string() + "/qinstall";
    RunResult r = Run({{ui::kKeyEnter}});
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_TRUE(Shows(r.screens[0], "The package archive is damaged")) << Dump(r.screens[0]);
    EXPECT_FALSE(Shows(r.screens[0], "Licence agreement"));
    ui::ResetUserInterface();
  }
  EXPECT_EQ(fs::directory_iterator(dir_) != fs::directory_iterator(), true);
  EXPECT_FALSE(fs::exists(Target()));
}

// Regression: the executable's path went through code page 437 and a short string, so a folder
// with Cyrillic or CJK letters, or one deeper than 255 bytes, showed "Can't read helpfile."
// although both companion files lay beside the executable. Reaching the licence means both the
// control file and the package archive were read.
TEST_F(InstallSequence, CompanionFilesAreFoundInAnyFolder) {
  std::string deep;
  while (deep.size() <= os::kShortStringCapacity)
    deep += "/Загрузки_программы";
  for (const std::string& folder :
       {std::string("/Загрузки"), std::string("/下载 ダウンロード"), deep}) {
    SCOPED_TRACE(folder);
    const fs::path place = dir_.string() + folder;
    fs::create_directories(place);
    fs::copy_file(dir_ / "qinstall.HLP", place / "qinstall.HLP");
    fs::copy_file(dir_ / "qinstall.BIN", place / "qinstall.BIN");
    driver::ResetInstallState();
    driver::Install().executable_path = (place / "qinstall").string();
    RunResult r = Run({{ui::kKeyEsc}});
    EXPECT_TRUE(r.ended);
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_TRUE(Shows(r.screens[0], " Licence agreement ")) << Dump(r.screens[0]);
    ui::ResetUserInterface();
  }
}

TEST_F(InstallSequence, AnyKeyButF2AtTheLicenceEndsTheRunWithoutABox) {
  for (uint16_t key : {uint16_t{'y'}, ui::kKeyEnter, ui::kKeyEsc, ui::kKeyF10}) {
    RunResult r = Run({{key}});
    EXPECT_TRUE(r.ended) << key;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.screens.size(), 1u) << "no box waits for a key";
    ui::ResetUserInterface();
  }
}

// Regression: the x came in the same read as the Ctrl+C, and the abort question took it, so after
// No the licence went on waiting although any key but F2 ends the run.
TEST_F(InstallSequence, AKeyTypedWithCtrlCAtTheLicenceEndsTheRunAfterTheAnswerNo) {
  static bool typed;
  typed = false;
  RunResult r = Run({{'n'}}, [] {
    // The first key wait is the licence's: x and Ctrl+C arrive in one read.
    platform::SetHeadlessStarvedHandler([] {
      if (typed) return ui_test::OnStarved();
      typed = true;
      platform::HeadlessPushTerminalRead("x\003");
    });
    driver::RunInstallation();
  });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.screens.size(), 1u) << "the licence waited again after No";
  EXPECT_TRUE(Shows(r.screens[0], "abort the installation?")) << Dump(r.screens[0]);
  EXPECT_TRUE(Shows(r.screens[0], " Licence agreement ")) << Dump(r.screens[0]);
  EXPECT_EQ(platform::HeadlessPendingKeys(), 0u);
}

TEST_F(InstallSequence, F1AtTheLicenceShowsTheHelpMissingBoxThenEnds) {
  const uint64_t start = platform::HeadlessClockMs();
  RunResult r = Run({{ui::kKeyF1}});
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  // The one-second box came and went without a key wait of its own.
  EXPECT_EQ(r.screens.size(), 1u);
  EXPECT_GE(platform::HeadlessClockMs() - start, 2000u + 8000u + 1000u);
}

TEST_F(InstallSequence, KeysTypedDuringTheLicencePauseAreDiscarded) {
  // Start-up flushes the keyboard; these keys come once the sequence runs, before the licence.
  // Taken as the answer, either would end the run at once.
  RunResult r = Run({{ui::kKeyF2}, {ui::kKeyEsc}, {'y'}}, [] {
    platform::HeadlessPushKeys({'n', ui::kKeyEsc});
    driver::RunInstallation();
  });
  EXPECT_TRUE(r.ended);
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Shows(r.screens[1], "Components and target directory")) << Dump(r.screens[1]);
  EXPECT_TRUE(Shows(r.screens[2], "Do you want to cancel the installation?"));
}

TEST_F(InstallSequence, EscOnTheFormAskedYesEndsWithNothingWritten) {
  RunResult r = Run({{ui::kKeyF2}, {ui::kKeyDown, ui::kKeyEsc}, {'y'}});
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.screens.size(), 3u);
  // The form is hidden while the question is asked.
  EXPECT_FALSE(Shows(r.screens[2], "Components and target directory")) << Dump(r.screens[2]);
  EXPECT_TRUE(Shows(r.screens[2], " Cancel "));
  EXPECT_FALSE(fs::exists(Target()));
}

TEST_F(InstallSequence, EscAnsweredNoBringsTheFormBackAsItWas) {
  RunResult r = Run({{ui::kKeyF2},
                     {ui::kKeyDown},   // field 2 current
                     {ui::kKeyEsc},    // asks
                     {ui::kKeyEnter},  // No, the default
                     {ui::kKeyEsc},
                     {ui::kKeyEsc},  // Esc in the box counts as No
                     {ui::kKeyEsc},
                     {'Y'}});
  EXPECT_TRUE(r.ended);
  ASSERT_EQ(r.screens.size(), 8u);
  EXPECT_TRUE(Shows(r.screens[3], "Do you want to cancel the installation?"));
  EXPECT_EQ(r.screens[4], r.screens[2]) << Dump(r.screens[4]);
  EXPECT_EQ(r.screens[6], r.screens[2]);
}

TEST_F(InstallSequence, F10WithoutADirectoryShowsNoPthAndTheFormStays) {
  RunResult r = Run({{ui::kKeyF2},
                     {ui::kKeyF10},
                     {ui::kKeyEnter},
                     // Enter on the directory field with nothing typed leaves it empty.
                     {ui::kKeyEnd, ui::kKeyEnter, ui::kKeyEnter, ui::kKeyF10},
                     {ui::kKeyEnter},
                     {ui::kKeyEsc},
                     {'y'}});
  ASSERT_EQ(r.screens.size(), 7u);
  EXPECT_TRUE(Shows(r.screens[2], "Please enter a target directory first:")) << Dump(r.screens[2]);
  EXPECT_TRUE(Shows(r.screens[4], "Please enter a target directory first:"));
  EXPECT_TRUE(Shows(r.screens[5], "Components and target directory"));
  EXPECT_FALSE(fs::exists(Target()));
}

TEST_F(InstallSequence, NavigationStopsAtTheFirstAndLastFieldAndMovesTheHighlight) {
  // The label's first letter, in the row of field n (1-based), on the form as drawn.
  const int form_left = (81 - 63) / 2;  // 0-based column of the form's frame
  const int form_top = (28 - 13) / 2;
  auto label_attr = [&](const Screen& s, int row) { return s.Attr(form_top + row, form_left + 3); };
  RunResult r = Run({{ui::kKeyF2},
                     {ui::kKeyUp},
                     {ui::kKeyEnd, ui::kKeyDown},
                     {ui::kKeyPgUp},
                     {ui::kKeyPgDn, ui::kKeyHome},
                     {ui::kKeyEsc},
                     {'y'}});
  ASSERT_EQ(r.screens.size(), 7u);
  const uint8_t plain = label_attr(r.screens[1], 3);
  EXPECT_NE(label_attr(r.screens[1], 2), plain) << "field 1 highlighted at the start";
  EXPECT_EQ(r.screens[2], r.screens[1]) << "Up on field 1 changes nothing";
  EXPECT_NE(label_attr(r.screens[3], 8), plain) << "End, then Down on the last field";
  EXPECT_EQ(label_attr(r.screens[3], 2), plain);
  EXPECT_EQ(r.screens[4], r.screens[1]) << "PgUp goes to field 1";
  EXPECT_EQ(r.screens[5], r.screens[1]) << "PgDn, then Home";
}

TEST_F(InstallSequence, EnterFlipsAToggleBackAndForth) {
  RunResult r = Run({{ui::kKeyF2},
                     {ui::kKeyDown, ui::kKeyDown, ui::kKeyEnter},
                     {ui::kKeyEnter},
                     {ui::kKeyEsc},
                     {'y'}});
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(Shows(r.screens[2], "Registration forms  . . . :  yes")) << Dump(r.screens[2]);
  EXPECT_TRUE(Shows(r.screens[3], "Registration forms  . . . :   no"));
}

TEST_F(InstallSequence, F1OnAFieldShowsItsHelpAndEscClosesIt) {
  RunResult r =
      Run({{ui::kKeyF2}, {ui::kKeyDown, ui::kKeyF1}, {ui::kKeyEsc}, {ui::kKeyEsc}, {'y'}});
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(Shows(r.screens[2], "Request templates")) << Dump(r.screens[2]);
  EXPECT_TRUE(Shows(r.screens[2], "They go into TEMPLATE\\ below the target directory."));
  EXPECT_FALSE(Shows(r.screens[3], "They go into TEMPLATE\\"));
  EXPECT_TRUE(Shows(r.screens[3], "Components and target directory"));
}

// Regression (full disk): the old lead file of the user's installation was deleted although
// nothing of its group had been put in place, and the full disk was called damage; the box is the
// write failure's now, and the old lead file stays. A .DOC file that cannot be written is a
// write failure like any other.
TEST_F(InstallSequence, FailuresOfTheRunShowTheirBoxAndCleanUp) {
  struct Case {
    const char* what;
    const char* box_text;
    void (*prepare)(const fs::path& target);
    std::vector<std::string> files;  // what stays below the target
    rlim_t file_size_limit;          // 0: none
  };
  const std::vector<Case> cases = {
      {"a plain file where TEMPLATE\\ belongs",
       "A file cannot be created",
       [](const fs::path& t) {
         fs::create_directories(t);
         WriteFile(t / "TEMPLATE", "in the way");
       },
       {"FILES.LST", "QUORVANE.CFG", "QUORVANE.CMD", "QVSTAT.CMD", "QVUTIL.CMD", "TEMPLATE"},
       0},
      {"a full disk under the first group's first file",
       "the disk may be full",
       [](const fs::path& t) {
         fs::create_directories(t);
         WriteFile(t / "QUORVANE.CMD", "old lead");
       },
       {"QUORVANE.CMD"},
       64},  // below the size of QUORVANE.CMD, the first group's first file
      {"a directory where the manual's .DOC belongs",
       "the disk may be full",
       [](const fs::path& t) { fs::create_directories(t / "DOCUMENT/QUORVANE.DOC/in the way"); },
       {"DOCUMENT", "FILES.LST", "QUORVANE.CFG", "QUORVANE.CMD", "QVSTAT.CMD", "QVUTIL.CMD",
        "TEMPLATE"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Target());
    c.prepare(Target());
    driver::ResetInstallState();
    driver::Install().executable_path = dir_.string() + "/qinstall";
    RunResult r;
    if (c.file_size_limit != 0) {
      test_support::FileSizeLimit limit(c.file_size_limit);
      r = Run({{ui::kKeyF2}, EnterTargetAndInstall(), {ui::kKeyEnter}});
    } else {
      r = Run({{ui::kKeyF2}, EnterTargetAndInstall(), {ui::kKeyEnter}});
    }
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_TRUE(Shows(r.screens[2], c.box_text)) << Dump(r.screens[2]);
    EXPECT_TRUE(Shows(r.screens[2], "The installation stops here."));
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(Target()))
      if (e.path().filename() != os::kInstallRecordName) files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
    if (c.file_size_limit != 0) {
      EXPECT_EQ(ReadFile(Target() / "QUORVANE.CMD"), "old lead");
    }
    ui::ResetUserInterface();
  }
}

TEST_F(InstallSequence, DamagedInnerArchiveShowsUnpErrAndKeepsEarlierGroups) {
  // The marker block of the third group (TEMPLATE\) loses one bit.
  std::vector<uint8_t> image = demo_image_;
  int32_t offset = archive::kPackageSignatureSize;
  archive::PackageGroup group;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(
        archive::ReadPackageGroup(image.data(), static_cast<int32_t>(image.size()), offset, group));
    if (i < 2) offset = group.next_offset;
  }
  image[static_cast<size_t>(offset + archive::kGroupHeaderSize)] ^= 0x04;
  WriteFile(dir_ / "qinstall.BIN", Scrambled(image));
  RunResult r = Run({{ui::kKeyF2}, EnterTargetAndInstall(), {ui::kKeyEnter}});
  EXPECT_TRUE(r.ended);
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Shows(r.screens[2], "The package cannot be unpacked")) << Dump(r.screens[2]);
  EXPECT_EQ(Installed(), (std::vector<std::string>{"FILES.LST", "QUORVANE.CFG", "QUORVANE.CMD",
                                                   "QVSTAT.CMD", "QVUTIL.CMD"}));
  EXPECT_TRUE(fs::is_directory(Target() / "TEMPLATE"));
}

// Regression: the engine held paths of 80 characters, so a target of 60 characters or more
// ended with UnpErr on the screen while the unattended run installed it. Both install it now.
TEST_F(InstallSequence, ALongTargetIsInstalledAsTheUnattendedRunInstallsIt) {
  const std::string target = dir_.string() + "/" + std::string(50, 'a');
  ASSERT_GT(target.size(), 64u);  // more than the field holds
  std::vector<uint16_t> keys = {ui::kKeyEnd, ui::kKeyEnter};
  for (char c : target)
    keys.push_back(static_cast<uint8_t>(c));
  keys.push_back(ui::kKeyEnter);
  keys.push_back(ui::kKeyF10);
  RunResult r = Run({{ui::kKeyF2}, keys, {ui::kKeyEnter}});
  EXPECT_FALSE(r.ended);
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Shows(r.screens[2], "Quorvane has been installed.")) << Dump(r.screens[2]);
  // The field keeps what fits it, in upper case: a target of 60 characters and more.
  fs::path installed;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    if (entry.path().filename().string().rfind("AAAA", 0) == 0) installed = entry.path();
  }
  EXPECT_GE(installed.string().size(), 60u) << installed;
  EXPECT_TRUE(fs::exists(installed / "QUORVANE.CMD"));
  EXPECT_TRUE(fs::exists(installed / "DOCUMENT" / "QUORVANE.DOC"));
}

}  // namespace
}  // namespace install_test
