// A bad control file costs at most a screenful: counts, widths and texts that do not fit the
// windows they are meant for stay inside them, and leave nothing behind on the form.

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "install_test_support.h"
#include "ui/window.h"

namespace install_test {
namespace {

// The demo control file's source with pieces of its text replaced, in order.
std::string DemoWith(const std::vector<std::pair<std::string, std::string>>& replacements) {
  std::string source = ReadFile(kDemoDir + "/qinstall.hlp.txt");
  for (const auto& [from, to] : replacements) {
    const size_t at = source.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) source.replace(at, from.size(), to);
  }
  return source;
}

using ControlFileLimits = InstallTest;

// Counts and widths read from the control file, each beyond what its window shows: the screens
// at every key wait are those of the count or width that just fills the window. The huge
// counts must also end: each line costs work even where nothing of it can be seen.
TEST_F(ControlFileLimits, CountsAreBoundByWhatTheirWindowShows) {
  // The Run section with seven lines (the most it has), of which the first is the group name.
  const std::string run_section =
      "{Run}\n50 5 %s\n(^Cφ Installing φ)\n3 4 %s\n3 2 %s (Installing  :  )\n"
      "3 3 0 (Progress    :)\n3 4 0 [░░░░]\n3 5 0 (one)\n12 5 0 (two)\n21 5 0 (three)\n"
      "30 5 0 (four)\n";
  const std::string demo_run =
      "{Run}\n50 5 3                                           ; width, height, line count\n"
      "(^Cφ Installing φ)\n3 4 44                                           ; progress bar "
      "column, row, width\n3 2 30 (Installing  :  )\n3 3 0  (Progress    :)\n";
  auto run = [&](const char* lines, const char* bar, const char* name) {
    char text[512];
    std::snprintf(text, sizeof text, run_section.c_str(), lines, bar, name);
    return std::vector<std::pair<std::string, std::string>>{
        {demo_run, text},
        // A short CrErr box leaves the run window in sight when the run stops.
        {"(^CA file cannot be created in the target directory.^J^M^CThe installation stops here.)",
         "(^CX)"}};
  };
  enum class Stop { kNoPackage, kAtTheLicence, kOnTheForm, kInTheRun };
  struct Case {
    const char* what;
    Stop stop;
    std::vector<std::pair<std::string, std::string>> fitting, bad;
  };
  const auto logo = [](const char* count) {
    return std::vector<std::pair<std::string, std::string>>{
        {"{Logo}\n9", std::string("{Logo}\n") + count}};
  };
  const auto licence = [](const char* count) {
    return std::vector<std::pair<std::string, std::string>>{
        {"72 15 15", std::string("72 15 ") + count}};
  };
  const auto form = [](const char* count) {
    return std::vector<std::pair<std::string, std::string>>{
        {"60 10 6", std::string("60 10 ") + count}};
  };
  // The run window's text area is 50 wide: 48 cells from the bar's column 3, 33 from the name's
  // value position in column 18.
  const std::vector<Case> cases = {
      {"logo lines beyond the body's 20 rows", Stop::kNoPackage, logo("20"), logo("21")},
      {"a logo count without end", Stop::kNoPackage, logo("20"), logo("2147483647")},
      {"licence lines beyond its 15 rows", Stop::kAtTheLicence, licence("15"), licence("16")},
      {"a licence count without end", Stop::kAtTheLicence, licence("15"), licence("2147483647")},
      {"form fields beyond 7", Stop::kOnTheForm, form("7"), form("2147483647")},
      {"run lines beyond 7", Stop::kInTheRun, run("7", "48", "33"), run("1000", "48", "33")},
      {"a run count without end", Stop::kInTheRun, run("7", "48", "33"),
       run("2147483647", "48", "33")},
      {"a progress bar wider than its row", Stop::kInTheRun, run("7", "48", "33"),
       run("7", "100", "33")},
      {"a group name field wider than its row", Stop::kInTheRun, run("7", "48", "33"),
       run("7", "48", "200")},
  };
  auto screens = [&](Stop stop, const std::vector<std::pair<std::string, std::string>>& edits) {
    WriteFile(dir_ / "qinstall.HLP", ControlFileBytes(DemoWith(edits)));
    WriteFile(dir_ / "qinstall.BIN", Scrambled(demo_image_));
    fs::remove_all(Target());
    driver::ResetInstallState();
    driver::Install().executable_path = dir_.string() + "/qinstall";
    RunResult r;
    switch (stop) {
      case Stop::kNoPackage:
        fs::remove(dir_ / "qinstall.BIN");
        r = Run({{ui::kKeyEnter}});
        break;
      case Stop::kAtTheLicence:
        r = Run({{ui::kKeyEsc}});
        break;
      case Stop::kOnTheForm:
        r = Run({{ui::kKeyF2}, {ui::kKeyEnd}, {ui::kKeyEsc}, {'y'}});
        break;
      case Stop::kInTheRun:
        fs::create_directories(Target());
        WriteFile(Target() / "TEMPLATE", "in the way");  // CrErr at the third group
        r = Run({{ui::kKeyF2}, EnterTargetAndInstall(), {ui::kKeyEnter}});
        break;
    }
    ui::ResetUserInterface();
    return r.screens;
  };
  // What the fitting counts show: every window whole, nothing of it overwritten.
  auto check_fitting = [](Stop stop, const std::vector<Screen>& s) {
    ASSERT_FALSE(s.empty());
    const Screen& last = s.back();
    switch (stop) {
      case Stop::kNoPackage:
        EXPECT_EQ(Row(last, 24).rfind("Reading the package archive ...", 0), 0u) << Dump(last);
        break;
      case Stop::kAtTheLicence:  // 0-based columns 3 to 76, rows 4 to 20
        EXPECT_EQ(last.Char(4, 3), ui::kFrameTopLeft) << Dump(last);
        for (int row = 5; row < 20; ++row)
          EXPECT_EQ(last.Char(row, 76), ui::kFrameVertical) << row;
        EXPECT_EQ(last.Text(20, 3, 2), "\xD4\xCD");
        break;
      case Stop::kOnTheForm:
        EXPECT_TRUE(Shows(last, "Do you want to cancel the installation?")) << Dump(last);
        break;
      case Stop::kInTheRun:  // 0-based columns 14 to 65, rows 10 to 16
        EXPECT_TRUE(Shows(last, " Error ")) << Dump(last);
        EXPECT_EQ(last.Char(10, 14), ui::kFrameTopLeft);
        for (int row = 11; row < 16; ++row)
          EXPECT_EQ(last.Char(row, 65), ui::kFrameVertical) << row;
        EXPECT_EQ(last.Char(16, 14), ui::kFrameBottomLeft);
        break;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Screen> fitting = screens(c.stop, c.fitting);
    check_fitting(c.stop, fitting);
    const std::vector<Screen> bad = screens(c.stop, c.bad);
    ASSERT_FALSE(fitting.empty());
    ASSERT_EQ(bad.size(), fitting.size());
    for (size_t i = 0; i < bad.size(); ++i)
      EXPECT_EQ(bad[i], fitting[i]) << "key wait " << i << ":\n"
                                    << Dump(bad[i]) << "\ninstead of:\n"
                                    << Dump(fitting[i]);
  }
}

TEST_F(ControlFileLimits, ToggleTextsOfDifferentLengthsLeaveNoResidue) {
  // Field 1 of the demo form (switched on at the start) has its value position at 0-based
  // row 9, column 39; the form's right frame stands in column 70.
  const int row = 9, column = 39, cells = 70 - column;
  struct Case {
    std::string off, on;              // as written in ButDef
    std::string shown_off, shown_on;  // without their markup
  };
  const Case cases[] = {
      {"- no -", "+ yes +", "- no -", "+ yes +"},
      {"- off -", "+ on +", "- off -", "+ on +"},
      {"~no~", "φyesφ", "no", "yes"},  // markup takes no cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.off + " / " + c.on);
    WriteFile(dir_ / "qinstall.HLP", ControlFileBytes(DemoWith({{"(   no) ", "(" + c.off + ") "},
                                                                {"(  ~yes~)", "(" + c.on + ")"}})));
    RunResult r = Run({{ui::kKeyF2}, {ui::kKeyEnter}, {ui::kKeyEnter}, {ui::kKeyEsc}, {'y'}});
    ASSERT_EQ(r.screens.size(), 5u);
    auto padded = [&](const std::string& text) {
      return text + std::string(cells - text.size(), ' ');
    };
    EXPECT_EQ(Row(r.screens[1], row).substr(column, cells), padded(c.shown_on))
        << Dump(r.screens[1]);
    EXPECT_EQ(Row(r.screens[2], row).substr(column, cells), padded(c.shown_off))
        << Dump(r.screens[2]);
    EXPECT_EQ(Row(r.screens[3], row).substr(column, cells), padded(c.shown_on))
        << Dump(r.screens[3]);
    ui::ResetUserInterface();
  }
}

}  // namespace
}  // namespace install_test
