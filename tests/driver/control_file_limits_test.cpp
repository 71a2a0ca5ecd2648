// A bad control file costs at most a screenful: counts, widths and texts that do not fit the
// windows they are meant for stay inside them, and leave nothing behind on the form.

#include <gtest/gtest.h>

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
