// Control files written from docs/control-file.md alone, as a new package author would, run
// through the whole install sequence with the demo package: each screen must stand where the
// reference says and show what the author meant, and the components must follow the fields.
// - docs/examples/first-package.hlp.txt: the example printed in the reference itself;
// - tests/fixtures/control/seven-fields.hlp.txt: German texts, a seventh field after the
//   directory, hexadecimal hot keys, centred logo and help lines.

#include <gtest/gtest.h>

#include "install_test_support.h"
#include "ui/colour_schemes.h"

namespace install_test {
namespace {

const std::string kSourceDir = QUORVANE_SOURCE_DIR;
const std::string kFirstPackage = kSourceDir + "/docs/examples/first-package.hlp.txt";
const std::string kSevenFields = kSourceDir + "/tests/fixtures/control/seven-fields.hlp.txt";

constexpr char kHardBlank = '\xFF';
constexpr uint8_t kFrameTopLeft = 0xD5;  // the corner of every framed window

// The 0-based screen cell of a framed window's top-left corner, for the width and height a
// section gives: frame and shadow add 3, the window is centred (row base 26) or one row lower
// (row base 28).
struct Corner {
  int row;
  int column;
};
Corner WindowCorner(int width, int height, int row_base) {
  return {(row_base - (height + 3)) / 2, (81 - (width + 3)) / 2};
}

std::string WithHardBlanks(std::string text) {
  for (char& c : text) {
    if (c == '#') c = kHardBlank;
  }
  return text;
}

// The highlight a field's label shows on the form: the label's own colour (A0 of the form's
// scheme) mixed with the scheme's highlight colour.
uint8_t HighlightOf(uint8_t attribute) {
  return static_cast<uint8_t>((~attribute & 0x0F) | ui::Scheme(ui::kSchemeTitle).attr[3]);
}

using ControlFileExample = InstallTest;

TEST_F(ControlFileExample, ThePrintedExampleIsTheExampleFile) {
  const std::string page = ReadFile(kSourceDir + "/docs/control-file.md");
  const std::string begin = "<!-- example begin -->\n```\n";
  const std::string end = "```\n<!-- example end -->";
  const std::size_t from = page.find(begin);
  ASSERT_NE(from, std::string::npos);
  const std::size_t to = page.find(end, from);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(page.substr(from + begin.size(), to - from - begin.size()), ReadFile(kFirstPackage));
}

TEST_F(ControlFileExample, FirstPackageShowsEveryScreenAsWrittenAndInstalls) {
  WriteFile(dir_ / "qinstall.HLP", ControlFileBytes(ReadFile(kFirstPackage)));
  // Licence; the form: field 3 switched on and its help; then the directory and F10; Done.
  std::vector<uint16_t> after_help = {ui::kKeyEsc, ui::kKeyEnd, ui::kKeyEnter};
  for (uint16_t k : TypeTarget())
    after_help.push_back(k);
  after_help.push_back(ui::kKeyEnter);
  after_help.push_back(ui::kKeyF10);
  RunResult r = Run({{ui::kKeyF2},
                     {ui::kKeyDown, ui::kKeyDown, ui::kKeyEnter, ui::kKeyF1},
                     after_help,
                     {ui::kKeyEnter}});
  ASSERT_FALSE(r.ended) << Dump(r.screens.back());
  ASSERT_EQ(r.screens.size(), 4u);

  // Logo at column 30 of body rows 1 to 3; the licence window, 60 x 6, centred over it.
  const Screen& licence = r.screens[0];
  EXPECT_EQ(Row(licence, 4).substr(29, 3), "\xC9\xCD\xCD") << Dump(licence);
  EXPECT_EQ(Row(licence, 5).substr(29, 20), "\xBA  My Package 1.0  \xBA");
  const Corner l = WindowCorner(60, 6, 26);
  EXPECT_EQ(licence.Char(l.row, l.column), kFrameTopLeft);
  EXPECT_NE(Row(licence, l.row).find(" Licence "), std::string::npos);
  EXPECT_EQ(licence.Text(l.row + 1, l.column + 1, 32), "You may use this package freely.");
  EXPECT_EQ(licence.Text(l.row + 6, l.column + 1, 42),
            "Press F2 to accept, any other key to quit.");
  EXPECT_EQ(Row(licence, 24).rfind("F2 = accept    any other key = quit", 0), 0u);

  // Field 3's help over the form (50 x 9, one row lower than centred): the lines of its
  // section, not its header line.
  const Screen& help = r.screens[2];
  const Corner f = WindowCorner(50, 9, 28);
  EXPECT_EQ(help.Char(f.row, f.column), kFrameTopLeft) << Dump(help);
  EXPECT_TRUE(Shows(help, "Registration forms")) << Dump(help);
  EXPECT_TRUE(Shows(help, "The forms you need to register, in REGISTER\\."));
  EXPECT_FALSE(Shows(help, "{Forms}"));

  // The closing box and the last status text.
  const Screen& done = r.screens[3];
  EXPECT_TRUE(Shows(done, " Done ")) << Dump(done);
  EXPECT_TRUE(Shows(done, "My Package is installed."));
  EXPECT_TRUE(Shows(done, "Enjoy it."));
  EXPECT_EQ(Row(done, 24).rfind("Thank you for installing My Package.", 0), 0u);

  // Components 1 to 5 as the form left them: all on, the manual written out.
  EXPECT_EQ(Installed(),
            (std::vector<std::string>{
                "DOCUMENT/FAQ.TXT", "DOCUMENT/QUORVANE.DOC", "DOCUMENT/QUORVANE.SRC",
                "DOCUMENT/WHATSNEW.TXT", "FILES.LST", "QUORVANE.CFG", "QUORVANE.CMD", "QVSTAT.CMD",
                "QVUTIL.CMD", "REGISTER/ORDER.FRM", "REGISTER/REGISTER.FRM",
                "TEMPLATE/NOTFOUND.TPL", "TEMPLATE/REQUEST.TPL", "TEMPLATE/STATUS.TPL"}));
}

TEST_F(ControlFileExample, FirstPackageFormLinesUpItsTogglesAndLightsWholeLabels) {
  WriteFile(dir_ / "qinstall.HLP", ControlFileBytes(ReadFile(kFirstPackage)));
  RunResult r = Run({{ui::kKeyF2}, {ui::kKeyEsc}, {'y'}});
  ASSERT_EQ(r.screens.size(), 3u);
  const Screen& form = r.screens[1];
  const Corner f = WindowCorner(50, 9, 28);
  EXPECT_EQ(form.Char(f.row, f.column), kFrameTopLeft) << Dump(form);
  // Five toggles whose texts stand in one column, in their starting states.
  const char* const fields[] = {"Request#tools#####: on ", "Templates#########: on ",
                                "Registration#forms: off", "Release#notes#####: on ",
                                "Manual#as#.DOC####: on "};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(form.Text(f.row + 1 + i, f.column + 2, 23), WithHardBlanks(fields[i])) << i;
  EXPECT_EQ(form.Text(f.row + 7, f.column + 2, 12), "Directory:  ");
  // Field 1 is lit up from its first cell up to the real blank behind its label.
  const uint8_t label = ui::Scheme(ui::kSchemeTitle).attr[0];
  for (int column = 2; column <= 20; ++column)
    EXPECT_EQ(form.Attr(f.row + 1, f.column + column), HighlightOf(label)) << column;
  EXPECT_EQ(form.Attr(f.row + 1, f.column + 21), label);
  EXPECT_EQ(form.Attr(f.row + 2, f.column + 2), label);
}

TEST_F(ControlFileExample, SevenFieldsDirectoryIsFieldSixAndFieldSevenAToggle) {
  WriteFile(dir_ / "qinstall.HLP", ControlFileBytes(ReadFile(kSevenFields)));
  // End goes to field 7 (the last), Enter switches it on; Up to field 6, the directory.
  std::vector<uint16_t> directory = {ui::kKeyUp, ui::kKeyEnter};
  for (uint16_t k : TypeTarget())
    directory.push_back(k);
  directory.push_back(ui::kKeyEnter);
  directory.push_back(ui::kKeyF1);
  RunResult r = Run({{ui::kKeyF2},
                     {ui::kKeyEnd, ui::kKeyEnter},
                     directory,
                     {ui::kKeyEsc, ui::kKeyF10},
                     {ui::kKeyEnter}});
  ASSERT_FALSE(r.ended) << Dump(r.screens.back());
  ASSERT_EQ(r.screens.size(), 5u);

  // Logo lines centred in the body window.
  const Screen& licence = r.screens[0];
  EXPECT_EQ(Row(licence, 4).substr(27, 2), "\xDA\xC4") << Dump(licence);
  const Corner l = WindowCorner(64, 10, 26);
  EXPECT_EQ(licence.Char(l.row, l.column), kFrameTopLeft);
  EXPECT_TRUE(Shows(licence, "Lizenz f\x81r das Demo-Paket"));  // ü in code page 437

  // The form as it was at the start: the seventh field shows no toggle text yet.
  const Screen& form = r.screens[1];
  const Corner f = WindowCorner(56, 12, 28);
  EXPECT_EQ(form.Char(f.row, f.column), kFrameTopLeft) << Dump(form);
  EXPECT_EQ(form.Text(f.row + 2, f.column + 3, 30),
            WithHardBlanks("Werkzeuge##############:  ja  "));
  EXPECT_EQ(form.Text(f.row + 4, f.column + 3, 30),
            WithHardBlanks("Registrierung##########:  nein"));
  EXPECT_EQ(form.Text(f.row + 7, f.column + 3, 30),
            WithHardBlanks("Beispiele##############:      "));
  EXPECT_EQ(form.Text(f.row + 9, f.column + 3, 16), "Zielverzeichnis:");

  EXPECT_EQ(r.screens[2].Text(f.row + 7, f.column + 3, 30),
            WithHardBlanks("Beispiele##############:  ja  "));

  // F1 on the directory field: its help, the title with blanks from ButDef.
  const Screen& help = r.screens[3];
  EXPECT_TRUE(Shows(help, " Hilfe ")) << Dump(help);
  EXPECT_TRUE(Shows(help, "Das Verzeichnis, in das installiert wird, etwa C:\\QUORVANE."));

  EXPECT_TRUE(Shows(r.screens[4], "Quorvane ist installiert.")) << Dump(r.screens[4]);
  EXPECT_TRUE(driver::Install().components[7]);
  EXPECT_FALSE(driver::Install().components[3]);
  EXPECT_EQ(Installed(),
            (std::vector<std::string>{"DOCUMENT/QUORVANE.DOC", "DOCUMENT/QUORVANE.SRC", "FILES.LST",
                                      "QUORVANE.CFG", "QUORVANE.CMD", "QVSTAT.CMD", "QVUTIL.CMD",
                                      "TEMPLATE/NOTFOUND.TPL", "TEMPLATE/REQUEST.TPL",
                                      "TEMPLATE/STATUS.TPL"}));
}

TEST_F(ControlFileExample, SevenFieldsButtonsFromButDefAnswerTheirHotKeys) {
  WriteFile(dir_ / "qinstall.HLP", ControlFileBytes(ReadFile(kSevenFields)));
  RunResult r = Run({{ui_test::kInterrupt}, {'j'}});
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.screens.size(), 2u);
  const Screen& question = r.screens[1];
  EXPECT_TRUE(Shows(question, "Installation wirklich abbrechen?")) << Dump(question);
  // Ja (6 cells) and Nein (8 cells) with their shadows, three blanks apart.
  EXPECT_TRUE(Shows(question, "  Ja  \xDC     Nein  \xDC")) << Dump(question);
}

}  // namespace
}  // namespace install_test
