// qpack hlp check: the demo control file and the reference's examples pass without a word; a
// broken control file, made by editing the demo source, shows the finding of its rule where the
// fault stands, and nothing else. hlp build runs the same check.

#include "tools/hlp/control_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control/control_file.h"
#include "decode/scrambler.h"
#include "tools/qpack/command_table.h"

namespace {

namespace fs = std::filesystem;

// Runs qpack in-process through tools::QpackMain, with string streams in place of standard output
// and error, so each test can compare the exit code and both streams exactly. Broken inputs are
// made by applying find-and-replace edits to the demo source and writing the result into a fresh
// temporary directory. SetUp creates that directory and TearDown deletes it. The expected line of
// each finding is computed from an anchor text in the edited source rather than written as a
// number, and FindingLines parses the printed "path:line: severity: text" lines back for
// comparison. Two tests call CheckControlFile directly, and one of them also checks that the
// global control::Control() file is put back afterwards.
const std::string kSourceDir = QUORVANE_SOURCE_DIR;
// Every edit case starts from this file, so the from-texts and anchors in the tests depend on its
// exact bytes. Changing the demo can make a from-text unfindable, which fails an EXPECT in
// DemoWith, or can shift the lines the findings are expected on.
const std::string kDemoSource = kSourceDir + "/demo/qinstall.hlp.txt";

// Binary mode keeps CR, LF and UTF-8 bytes exactly as stored. A file that cannot be opened yields
// an empty string rather than an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The exit code and the two streams are captured separately, so a test can require a message on
// one stream and nothing on the other.
struct Result {
  int code;
  std::string out;
  std::string err;
};

// The args carry no program name: the first element is the subcommand "hlp". No process is
// started, so each call runs inside the test binary.
Result Qpack(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = tools::QpackMain(args, out, err);
  return {code, out.str(), err.str()};
}

using Edits = std::vector<std::pair<std::string, std::string>>;

// The demo source with each from replaced by its to, at its first place.
std::string DemoWith(const Edits& edits) {
  std::string source = ReadText(kDemoSource);
  for (const auto& [from, to] : edits) {
    // Only the first occurrence of from is replaced, and edits apply in order to the already
    // edited text. A later edit can therefore match text that an earlier one left in place; for
    // example, "more than 7 form fields" turns "60 10 6" into "60 10 8" and then appends two
    // fields behind form_fields_5_6.
    const size_t at = source.find(from);
    // A from-text that is not found fails the test, but the remaining edits still run, so the case
    // goes on with a partly edited source.
    EXPECT_NE(at, std::string::npos) << "not in the demo: " << from;
    if (at != std::string::npos) source.replace(at, from.size(), to);
  }
  return source;
}

// The line (from 1) of the first place of anchor in text.
int LineOf(const std::string& text, const std::string& anchor) {
  const size_t at = text.find(anchor);
  EXPECT_NE(at, std::string::npos) << "anchor not found: " << anchor;
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// "PATH:LINE: error: TEXT" lines of the output.
struct Printed {
  // Parsed with std::stoi from the text between the path's colon and the first ": ", so a "3:10"
  // line-and-column prefix reads as 3.
  int line;
  // The word between the first and second ": " after the path, such as "error" or "warning".
  std::string severity;
  std::string text;
};
// Returns only finding lines, in printed order. Summary lines such as "path: 1 error, 0 warnings"
// and "path: no errors, no warnings" hold no ": " after the path's own colon, so they are skipped
// and never counted.
std::vector<Printed> FindingLines(const std::string& path, const std::string& out) {
  std::vector<Printed> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 acts as a starts-with test: it can only match at the beginning of the
    // line.
    if (line.rfind(path + ":", 0) != 0) continue;
    const std::string rest = line.substr(path.size() + 1);
    // For "path:3:10: error: character ..." the rest is "3:10: error: character ...". colon is the
    // first ": " (behind "3:10"), and severity_end is the second one (behind "error"), so the text
    // keeps any further ": " it contains.
    const size_t colon = rest.find(": ");
    const size_t severity_end = rest.find(": ", colon + 2);
    if (colon == std::string::npos || severity_end == std::string::npos) continue;
    lines.push_back({std::stoi(rest.substr(0, colon)),
                     rest.substr(colon + 2, severity_end - colon - 2),
                     rest.substr(severity_end + 2)});
  }
  return lines;
}

class HlpCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the trailing XXXXXX in place, which is why the pattern is a writable char
    // array. If the ASSERT fails, SetUp ends and gtest skips the test body.
    char pattern[] = "/tmp/qv_hlpcheck_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // TearDown runs after failed tests too, so the directory and everything written into it is
  // always removed.
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The temporary ofstream is flushed and closed at the end of the statement, before the next
  // Qpack call reads the file. Binary mode keeps the edited line ends and UTF-8 bytes unchanged.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string dir_;
};

// The whole stdout text is compared, so any finding fails this test, a warning as much as an
// error.
TEST_F(HlpCheckTest, TheDemoAndTheReferenceExamplesPassWithoutAWarning) {
  const std::vector<std::string> sources = {
      kDemoSource, kSourceDir + "/docs/examples/first-package.hlp.txt",
      kSourceDir + "/tests/fixtures/control/seven-fields.hlp.txt"};
  for (const std::string& source : sources) {
    const Result check = Qpack({"hlp", "check", source});
    EXPECT_EQ(check.code, tools::kQpackOk) << source << "\n" << check.out << check.err;
    EXPECT_EQ(check.out, source + ": no errors, no warnings\n");
    EXPECT_EQ(check.err, "");
  }
  // The built file reads the same.
  ASSERT_EQ(Qpack({"hlp", "build", kDemoSource, Path("qinstall.HLP")}).code, tools::kQpackOk);
  // The built .HLP goes through the same check as its text source and must give the same clean
  // result.
  const Result built = Qpack({"hlp", "check", Path("qinstall.HLP")});
  EXPECT_EQ(built.code, tools::kQpackOk) << built.out << built.err;
  EXPECT_EQ(built.out, Path("qinstall.HLP") + ": no errors, no warnings\n");
}

// Text for the cases that need many lines.
std::string Repeated(const std::string& line, int count) {
  std::string text;
  // A count of 0 or less gives an empty string. For example, Repeated("~~", 31) is 62 bytes, which
  // the licence case appends to a line.
  for (int i = 0; i < count; ++i)
    text += line;
  return text;
}

TEST_F(HlpCheckTest, EachBrokenControlFileShowsTheFindingOfItsRule) {
  // The expected line comes from anchor through LineOf, so an anchor's first occurrence in the
  // edited source must be the line the fault is reported on.
  struct Expected {
    std::string anchor;    // text of the edited source on the finding's line
    std::string severity;  // "error" or "warning"
    std::string words;     // part of the finding's text
  };
  // Findings are compared by index with what is printed, so they must be listed in the order the
  // check prints them.
  struct Case {
    std::string rule;
    Edits edits;
    std::vector<Expected> findings;
  };
  // The demo's last logo line. It serves both as a from-text and as the point behind which extra
  // logo lines are appended.
  const std::string logo_end = " 1 [^CInstallation of the demo package]";
  // The demo's fields 5 and 6 as one block, whitespace included, so that cases can add fields
  // behind field 6 or slip a new field between them.
  const std::string form_fields_5_6 =
      " 3 6 0  1 (Documentation as .DOC . . :)          Docs\n"
      " 3 8 32 64 (Target directory:  )                 Dir";
  // The licence's last line, behind which one more empty licence line is added to exceed the row
  // count.
  const std::string licence_last = "[ without changing anything on your disk.]";
  const std::vector<Case> cases = {
      // Sections the sequence needs, and where the installer finds them.
      {"a missing section",
       {{"{Close}", "{Closing}"}},
       {{"2.11-00-INST", "error", "section {Close} is missing"}}},
      {"a section header inside another section's text",
       {{" 1 []", " 1 [see {Done}]"}},
       {{"[see {Done}]", "error",
         "{Done} stands inside a text of section {Logo}, and the installer takes it for the "
         "header of its section, and never reads the header on line"}}},
      {"a header hidden by an earlier one of the same name",
       {{"{End} ;", "{DONE} ; a second Done section,"}},
       {{"{DONE} ; a second", "error",
         "this header {DONE} is never read: the installer finds {Done} first"}}},
      {"a header found first inside a comment",
       {{"; Quorvane Install: the control file of the demo package.",
         "; Quorvane Install: the control file of the demo package. See {Done}."}},
       {{"See {Done}.", "error", "the installer finds {Done} here first, inside a line"}}},
      {"a header that runs into the first token",
       {{"{DoIt}\n(Installing", "{DoIt}(Installing"}},
       {{"{DoIt}(Installing", "error", "the header {DoIt} runs into '(Installing'"},
        {"{DoIt}(Installing", "warning", "{DoIt} holds 3 more tokens than its screen reads"}}},
      {"a text with blanks written without brackets, on its own line",
       {{"(Reading the package archive ...)", "Reading the package archive ..."}},
       {{"Reading the package archive ...", "warning",
         "{RdBin} holds 4 more tokens than its screen reads, and nothing shows them"}}},
      {"a box title with blanks written without brackets, on its own line",
       {{"{NoPth}\nNote\n", "{NoPth}\nNo directory\n"}},
       {{"No directory", "warning",
         "{NoPth} holds 1 more token than its screen reads, and nothing shows it"}}},
      {"a comment followed by an empty line",
       {{"label, help topic\n", "label, help topic\n\n"}},
       {{"\n 3 2 0  1 (Request", "error",
         "an empty line behind a comment is read as a token: field 1's column of {IPath}"}}},
      {"a text where a number belongs",
       {{"60 10 6", "60 ten 6"}},
       {{"60 ten 6", "error", "the height must be a number, not 'ten': the installer reads 0"}}},

      // Windows on the 80 x 25 screen.
      {"a window wider than the screen",
       {{"72 15 15", "78 15 15"}},
       {{"78 15 15", "error",
         "the licence window is 78 + 3 columns wide with frame and shadow, and does not fit the "
         "80 columns of the screen: its width can be at most 77"}}},
      {"a window over the title banner",
       {{"72 15 15", "72 16 15"}},
       {{"72 16 15", "warning",
         "the licence window covers the title banner: a height of at most 15 keeps both in "
         "view"}}},
      {"a window title longer than the top frame line",
       {{"(^Cφ Installing φ)", "(^Cφ Installing the components that you chose, all of them φ)"}},
       {{"(^Cφ Installing the components", "error",
         "the title of the run window takes 55 cells, but the top frame line holds 51 cells"}}},

      // Labels, fields, the bar and lines inside their windows.
      {"a label outside its window",
       {{" 3 2 0  1 (Request", " 0 2 0  1 (Request"}},
       {{" 0 2 0  1 (Request", "error",
         "field 1's label at column 0, row 2 stands outside the text area of the path form "
         "(columns 1 to 60, rows 1 to 10)"}}},
      {"a run line past the window's edge",
       {{"(Progress    :)", "(Progress    : of the installation, group by group)"}},
       {{"(Progress    : of", "error",
         "run line 2's label takes 49 cells from column 3: it runs past the right edge of the "
         "run window (column 50)"}}},
      {"a logo line past the body window's edge",
       {{logo_end, " 60 [Installation of the demo package]"}},
       {{" 60 [Installation", "error",
         "logo line 9 takes 32 cells from column 60: it runs past the right edge of the body "
         "window (column 80)"}}},
      {"a toggle text past the form's edge",
       {{"(Request tools . . . . . . :)",
         "(Request tools . . . . . . . . . . . . . . . . . . . . :)"}},
       {{"(Request tools . . .", "error",
         "the toggle text of field 1 (5 cells) stands behind its label from column 58 and runs "
         "past the right edge of the path form (column 60)"}}},
      {"a label that fills its row, and a colour toggle behind it",
       {{"(Request tools . . . . . . :)", "(φRequest tools" + Repeated(" .", 21) + " : φ)"}},
       {{"(φRequest tools", "error",
         "field 1's label fills its row up to the right edge of the path form, and the markup "
         "behind its last character moves the cursor to the next row: its toggle text goes to "
         "the start of that row"}}},
      {"an input line wider than the form",
       {{"3 8 32 64", "3 8 50 64"}},
       {{"3 8 50 64", "warning",
         "the input line of field 6 is to show 50 cells, but behind its label the path form has "
         "room for 38: the installer shows 38"}}},
      {"a progress bar outside its window",
       {{"3 4 44", "3 9 44"}},
       {{"3 9 44", "error",
         "the progress bar at column 3, row 9 stands outside the text area of the run window"}}},
      {"a progress bar wider than its window",
       {{"3 4 44", "3 4 60"}},
       {{"3 4 60", "warning",
         "the progress bar is 60 cells wide from column 3, but the run window has room for 48: "
         "the installer cuts it to 48"}}},
      {"a group name field narrower than a name",
       {{"3 2 30 (Installing", "3 2 8 (Installing"}},
       {{"3 2 8 (Installing", "warning",
         "the group name field behind run line 1's label is 8 cells"}}},
      {"a licence line wider than its window",
       {{"[ 5. There is no warranty of any kind: you use the demo at your risk.]",
         "[ 5. There is no warranty of any kind: you use the demo entirely at your risk.]"}},
       {{"entirely at your risk", "error",
         "licence line 11 takes 77 cells, but the window is 72 wide: it runs into the next row, "
         "where line 12 overwrites it"}}},
      {"a licence line drawn in two pieces",
       {{"[ 5. There is no warranty of any kind: you use the demo at your risk.]",
         "[ 5. There is no warranty of any kind: you use the demo at your risk." +
             Repeated("~~", 31) + "]"}},
       {{"~~~~", "warning", "licence line 11 is 130 bytes: the installer draws it in two pieces"}}},

      // Counts above what a window shows or a screen reads, and counts that do not match.
      {"a logo longer than the body window",
       {{"{Logo}\n9", "{Logo}\n21"}, {logo_end, logo_end + Repeated("\n 1 []", 12)}},
       {{"21          ", "error",
         "the logo has 21 lines, but the body window has 20 rows: the installer reads 20 lines "
         "and leaves the rest"}}},
      {"more than 7 form fields",
       {{"60 10 6", "60 10 8"},
        {form_fields_5_6,
         form_fields_5_6 + "\n 3 9 0 0 (Seventh :) Tools\n 3 10 0 0 (Eighth :) Tools"}},
       {{"60 10 8", "error",
         "the form has 8 fields, but the installer reads 7: fields 8 on are not read"}}},
      {"more than 7 run lines",
       {{"50 5 3", "50 5 8"},
        {"[░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░]",
         "[░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░]\n3 5 0 (a)\n10 5 0 (b)\n17 5 0 (c)\n"
         "24 5 0 (d)\n31 5 0 (e)"}},
       {{"50 5 8", "error",
         "the run window has 8 lines, but the installer reads 7: lines 8 on are not read"}}},
      {"more licence lines than the window's rows",
       {{"72 15 15", "72 15 16"}, {licence_last, licence_last + "\n[]"}},
       {{"72 15 16", "error",
         "the licence has 16 lines, but its window has 15 rows: the installer reads 15 lines "
         "and leaves the rest"}}},
      {"a licence line count above the lines given",
       {{"[ 6. Please register the program with the forms in REGISTER\\.]\n", ""}},
       {{"{Lizenz}", "error",
         "{Lizenz} holds fewer tokens than its screen reads: licence line 15 is read from the "
         "text that follows the section"}}},
      {"a licence line count below the lines given",
       {{"72 15 15", "72 15 14"}},
       {{"72 15 14", "error",
         "the line count is 14, but 1 more line follows before the next section, and the "
         "screen does not read it"}}},

      // The path form's directory field.
      {"a form without field 6",
       {{"60 10 6", "60 10 5"}, {"\n 3 8 32 64 (Target directory:  )                 Dir", ""}},
       {{"60 10 5", "error",
         "the form has 5 fields: the target directory is always field 6, so without it F10 can "
         "never start the installation"}}},
      {"the directory written as field 7",
       {{"60 10 6", "60 10 7"},
        {form_fields_5_6,
         " 3 6 0  1 (Documentation as .DOC . . :)          Docs\n"
         " 3 7 0  0 (Examples . . . . . . . . :)         Docs\n"
         " 3 8 32 64 (Target directory:  )                 Dir"}},
       {{"(Examples", "error",
         "field 7 looks like the target directory (its numbers are 32 64), but the directory is "
         "always field 6, and this field 6 is a toggle"}}},
      {"a directory of maximum length 0",
       {{"3 8 32 64", "3 8 32 0"}},
       {{"3 8 32 0", "error",
         "its low number, the directory's maximum length, is 0: nothing can be typed, and F10 "
         "can never start the installation"}}},
      {"a directory field that switches component 6 on",
       {{"3 8 32 64", "3 8 32 63"}},
       {{"3 8 32 63", "warning",
         "field 6's low number 63 is odd: it switches component 6 on, so a group 6 of the "
         "package is installed"}}},
      {"a field number above 255",
       {{"3 8 32 64", "3 8 32 300"}},
       {{"3 8 32 300", "error",
         "field 6's low number 300 is not 0 to 255: the installer takes 44"}}},

      // Texts over the room of their destination, buttons and toggle texts.
      {"a button label over 20 bytes",
       {{"8 [ ~C~ancel ] 67", "8 [ ~C~ancel the installation ] 67"}},
       {{"~C~ancel the", "error",
         "the Cancel button's label is 27 bytes: a label holds 20, and the rest is cut"}}},
      {"a button wider than its label",
       {{"7 [  ~Y~es  ] 89", "9 [  ~Y~es  ] 89"}},
       {{"9 [  ~Y~es", "warning", "the Yes button's width is 9, but its label takes 7 cells"}}},
      {"an abort question over 80 bytes",
       {{"(^CDo you really want to abort the installation?)",
         "(^CDo you really want to abort the installation?^J^M^CNothing has been written yet, "
         "and nothing will be.)"}},
       {{"Nothing has been written yet, and", "error",
         "the abort question is 99 bytes: it holds 80, and the rest is cut"}}},
      {"a help title over 20 bytes",
       {{"Help                       ", "(Help for the installation)"}},
       {{"(Help for the installation)", "error",
         "the help title is 25 bytes: it holds 20, and the rest is cut"}}},
      {"a toggle text over 25 bytes",
       {{"(   no)", "(   no, this component stays off)"}},
       {{"this component stays off", "error",
         "the toggle text for off is 31 bytes: it holds 25, and the rest is cut"},
        {"(  ~yes~)", "warning", "the toggle text for on takes 5 cells and the one for off 25"}}},
      {"toggle texts of different widths",
       {{"(   no)", "(no)"}},
       {{"(  ~yes~)", "warning",
         "the toggle text for on takes 5 cells and the one for off 2: the form looks ragged"}}},
      {"a hot key that is not the marked letter",
       {{"7 [  ~Y~es  ] 89", "7 [  ~Y~es  ] 121"}},
       {{"7 [  ~Y~es  ] 121", "error",
         "the Yes button's hot key is 121, but its label marks 'Y', whose key the installer "
         "takes as 89: write 89"}}},
      {"two buttons with one hot key",
       {{"6 [  ~N~o  ] 78", "6 [  N~Y~  ] 89"}},
       {{"6 [  N~Y~  ] 89", "error",
         "the No button has the hot key of the Yes button (89): in a Yes/No box that key always "
         "picks No"}}},
      {"a status text over 80 cells",
       {{"(Please register Quorvane: the forms are in REGISTER\\ of the target directory.)",
         "(Please register Quorvane now: the forms are in REGISTER\\ of the target directory.)"}},
       {{"register Quorvane now", "warning",
         "the status text of {Reg} takes 81 cells: the status line shows 80, and the rest is "
         "cut"}}},
      {"a message box line wider than a box",
       {{"(^CThe package archive is damaged^J^M^Cor belongs to another release.)",
         "(^CThe package archive is damaged or belongs to another release of Quorvane Install.)"}},
       {{"another release of Quorvane", "warning",
         "the text of box {BadBin} has a line wider than a message box shows (73 cells): it "
         "wraps"}}},
      {"a message box title wider than its box",
       {{"(^CWriting the documentation file ...)", "(^CWriting)"}},
       {{"Documentation\n(^CWriting)", "warning",
         "the title of box {DoX} takes 15 cells with a blank on each side, but the box, as wide "
         "as its text, has 9 cells inside: the rest of the title is cut"}}},
      {"a message box with more rows than it holds",
       {{"^J^M^J^M^CStart it", Repeated("^J^M", 15) + "^CStart it"}},
       {{"^CStart it", "warning",
         "the text of box {Done} has more rows than a message box holds: the buttons are drawn "
         "over its last rows"}}},

      // Bytes of a text that the screen shows otherwise than an editor.
      {"a TAB inside a text",
       {{"(Reading the package archive ...)", "(Reading the\tpackage archive ...)"}},
       {{"(Reading the\t", "warning",
         "the status text holds a TAB, which the screen shows as the character ○"}}},
      {"a NUL inside a text",
       {{"(^CDo you want to cancel", "(^CDo you ^@want to cancel"}},
       {{"^@want", "warning", "the text holds a NUL byte (^@)"}}},
      {"a caret followed by a blank",
       {{"(^CThe package archive is damaged", "(^ The package archive is damaged"}},
       {{"(^ The package", "warning", "the text holds ^ followed by a blank"}}},

      // Colour markup that gives a text the same foreground and background.
      {"a status text whose colour toggle hides what follows",
       {{"(F2 = accept the licence    any other key = quit)",
         "(φF2φ = accept the licence    any other key = quit)"}},
       {{"(φF2φ = accept", "warning",
         "the colour markup of the status text of {Close} draws 'F2' in markup state 4, whose "
         "colour 0xFF in colour scheme 1 has the same foreground and background: it cannot be "
         "seen"}}},
      {"a box text whose colour toggles hide what follows",
       {{"(^CDo you want to cancel", "(^C⌂φDo⌂φ you want to cancel"}},
       {{"(^C⌂φDo⌂φ", "warning",
         "the colour markup of the text of box {InCan} draws 'Do' in markup state 6"}}},

      // Help topics and help sections.
      {"a help topic over 5 characters",
       {{"          Tools\n", "          Toolset\n"}},
       {{"Toolset", "warning",
         "field 1's help topic 'Toolset' is cut to 5 characters: F1 looks for {Tools}"}}},
      {"a help topic without its section",
       {{"          Tmpl\n", "          Templ\n"}},
       {{"Templ\n", "warning",
         "field 2's help topic has no help section {Templ} (written with the same letters, in "
         "the same case): F1 on the field shows the help-missing text"}}},
      {"a help topic named like a section",
       {{"          Notes\n", "          Done\n"}},
       {{"          Done\n", "error",
         "field 4's help topic is the name of section {Done}: F1 on the field shows that "
         "section's tokens as its help"}}},
      {"a help section hidden by an earlier one",
       {{"{End} ;", "{Tools} ; a second help for field 1,"}},
       {{"{Tools} ; a second", "error",
         "this help section {Tools} is never shown: F1 finds {Tools} first, on line"}}},
      {"a help line wider than the help window",
       {{" QVSTAT prints how often each file was requested.",
         " QVSTAT prints how often each file was requested, counted for every calling system."}},
       {{"counted for every calling", "warning",
         "this help line is 83 characters wide (~ and the other colour toggles not counted): the "
         "help window shows 75, and the rest is cut"}}},
  };
  // Every case overwrites the same broken.hlp.txt, so each check sees only that case's source.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string source = DemoWith(c.edits);
    Write("broken.hlp.txt", source);
    const std::string path = Path("broken.hlp.txt");
    const Result result = Qpack({"hlp", "check", path});
    const std::vector<Printed> printed = FindingLines(path, result.out);
    // The check must fail exactly when at least one expected finding is an error; a case with only
    // warnings must still exit with kQpackOk.
    bool error = false;
    for (const Expected& expected : c.findings)
      error = error || expected.severity == "error";
    EXPECT_EQ(result.code, error ? tools::kQpackFailed : tools::kQpackOk) << result.out;
    // This is an ASSERT because the loop below indexes c.findings by the printed count. A wrong
    // count stops the whole test at that case.
    ASSERT_EQ(printed.size(), c.findings.size()) << result.out;
    for (size_t i = 0; i < printed.size(); ++i) {
      const Expected& expected = c.findings[i];
      // The line is computed from the edited source, not the demo, so edits that add or remove
      // lines above the fault are accounted for.
      EXPECT_EQ(printed[i].line, LineOf(source, expected.anchor)) << printed[i].text;
      EXPECT_EQ(printed[i].severity, expected.severity) << printed[i].text;
      // Only a substring is required, so a finding may say more than words. The missing-section
      // finding, for example, goes on with what the installer does, as the build test shows in
      // full.
      EXPECT_NE(printed[i].text.find(expected.words), std::string::npos)
          << printed[i].text << "\nwants: " << expected.words;
    }
  }
}

TEST_F(HlpCheckTest, SectionsAndHelpTopicsAreLookedUpAsTheInstallerLooksThemUp) {
  // A section is found by its name in any letter case, a help topic by its exact text: a help
  // section {REG} behind the status section {Reg} is read by F1 on field 3, and {Reg} by the
  // closing screen. Neither hides the other.
  struct Case {
    std::string rule;
    Edits edits;
    std::string out;  // "" when the check must fail
  };
  const std::string reg_help = "{End} ;";
  const std::vector<Case> cases = {
      {"a help topic that differs from a section name only in letter case",
       {{"          Forms\n", "          REG\n"}, {"{Forms} Registration forms", "{REG} Forms"}},
       "no errors, no warnings"},
      {"the same, with the help section written above the section",
       {{"          Forms\n", "          REG\n"},
        {"{Forms} Registration forms", "{Forms}"},
        {"{RdBin}", "{REG} Registration forms\n The forms.\n\n{RdBin}"}},
       ""},
  };
  // Check and build run on the same source, and build must agree with check: it fails exactly when
  // check reports an error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    Write("lookups.hlp.txt", DemoWith(c.edits));
    const Result check = Qpack({"hlp", "check", Path("lookups.hlp.txt")});
    const Result build = Qpack({"hlp", "build", Path("lookups.hlp.txt"), Path("L.HLP")});
    // With the help section {REG} written above {Reg}, the section lookup, which ignores letter
    // case, reaches {REG} first, so the later header is reported as never read.
    if (c.out.empty()) {
      EXPECT_EQ(check.code, tools::kQpackFailed) << check.out;
      EXPECT_NE(check.out.find("is never read: the installer finds {REG} first"), std::string::npos)
          << check.out;
      EXPECT_EQ(build.code, tools::kQpackFailed);
    } else {
      EXPECT_EQ(check.code, tools::kQpackOk) << check.out << check.err;
      // The whole output must be the single clean line; a stray warning would fail the case.
      EXPECT_EQ(check.out, Path("lookups.hlp.txt") + ": " + c.out + "\n");
      EXPECT_EQ(build.code, tools::kQpackOk) << build.err;
      // A clean build prints nothing at all.
      EXPECT_EQ(build.err, "");
    }
  }
}

TEST_F(HlpCheckTest, BuildRefusesAnErrorAndWritesWithAWarning) {
  // An error: nothing is written, the finding and the refusal go to standard error.
  Write("error.hlp.txt", DemoWith({{"{Close}", "{Closing}"}}));
  const Result refused = Qpack({"hlp", "build", Path("error.hlp.txt"), Path("E.HLP")});
  EXPECT_EQ(refused.code, tools::kQpackFailed);
  EXPECT_EQ(refused.out, "");
  // Build prints the finding in check's format, then one "qpack: hlp build:" line with the counts
  // and the refusal, all on standard error.
  EXPECT_EQ(refused.err, Path("error.hlp.txt") +
                             ":1: error: section {Close} is missing: when a screen needs it the "
                             "installer stops with \"Controlfile is corrupt\"\n"
                             "qpack: hlp build: '" +
                             Path("error.hlp.txt") +
                             "': 1 error, 0 warnings; nothing written (see 'qpack hlp check')\n");
  // A refused build must leave no partial output file behind.
  EXPECT_FALSE(fs::exists(Path("E.HLP")));

  // A warning: printed, and the file is written. Without the check, not even printed.
  Write("warning.hlp.txt", DemoWith({{"(   no)", "(no)"}}));
  const Result built = Qpack({"hlp", "build", Path("warning.hlp.txt"), Path("W.HLP")});
  EXPECT_EQ(built.code, tools::kQpackOk);
  EXPECT_NE(built.err.find(Path("warning.hlp.txt") + ":35: warning: the toggle text for on"),
            std::string::npos)
      << built.err;
  // A build with warnings only prints no "qpack:" summary line, just the findings.
  EXPECT_EQ(built.err.find("qpack:"), std::string::npos) << built.err;
  ASSERT_TRUE(fs::exists(Path("W.HLP")));
  // With --no-check even the source with the missing section is written, and nothing is printed.
  // E.HLP did not exist before, because the refused build wrote nothing.
  const Result unchecked =
      Qpack({"hlp", "build", "--no-check", Path("error.hlp.txt"), Path("E.HLP")});
  EXPECT_EQ(unchecked.code, tools::kQpackOk);
  EXPECT_EQ(unchecked.err, "");
  EXPECT_TRUE(fs::exists(Path("E.HLP")));
}

TEST_F(HlpCheckTest, FilesThatAreNoControlFileAreRefusedInOneLine) {
  Write("noise.bin", "no control file at all");
  const Result noise = Qpack({"hlp", "check", Path("noise.bin")});
  EXPECT_EQ(noise.code, tools::kQpackFailed);
  // The refusal must be one line that starts with "qpack: hlp check: " and names the file in
  // quotes.
  EXPECT_EQ(noise.err.rfind("qpack: hlp check: ", 0), 0u) << noise.err;
  EXPECT_NE(noise.err.find("': no control file"), std::string::npos) << noise.err;
  // The first newline must be the last character, so the message is exactly one line.
  EXPECT_EQ(noise.err.find('\n'), noise.err.size() - 1);

  // A path that does not exist also fails; its message is not examined.
  EXPECT_EQ(Qpack({"hlp", "check", Path("missing.txt")}).code, tools::kQpackFailed);
}

// Regression: findings went to standard output, encoding errors and the summary of a failed
// check to standard error, the summary in another form there.
TEST_F(HlpCheckTest, FindingsEncodingErrorsAndTheSummaryShareOneStreamAndOneFormat) {
  Write("euro.hlp.txt", "2.11-00-INST\n{Logo}\nprice: 5 €\n");
  const Result euro = Qpack({"hlp", "check", Path("euro.hlp.txt")});
  EXPECT_EQ(euro.code, tools::kQpackFailed);
  // Encoding errors use the finding format on standard output, followed by the same summary line
  // as any failed check.
  EXPECT_EQ(euro.out, Path("euro.hlp.txt") +
                          ":3:10: error: character U+20AC '€' has no code page 437 equivalent\n" +
                          Path("euro.hlp.txt") + ": 1 error, 0 warnings\n");
  EXPECT_EQ(euro.err, "");

  // Two edits give one error and one warning. The summary must say "1 warning" in the singular.
  Write("closing.hlp.txt", DemoWith({{"{Close}", "{Closing}"}, {"(   no)", "(no)"}}));
  const Result broken = Qpack({"hlp", "check", Path("closing.hlp.txt")});
  EXPECT_EQ(broken.code, tools::kQpackFailed);
  // FindingLines skips the summary, so the two counted lines are exactly the two findings.
  EXPECT_EQ(FindingLines(Path("closing.hlp.txt"), broken.out).size(), 2u) << broken.out;
  const std::string summary = Path("closing.hlp.txt") + ": 1 error, 1 warning\n";
  // This guard keeps the substr below within the output when the output is shorter than the
  // summary.
  ASSERT_GE(broken.out.size(), summary.size());
  EXPECT_EQ(broken.out.substr(broken.out.size() - summary.size()), summary);
  EXPECT_EQ(broken.err, "");
}

TEST_F(HlpCheckTest, AFileThatCannotBeAControlFileIsNamedForItsCause) {
  struct Case {
    std::string bytes;
    std::string said;  // the whole of what is printed, on out or err; PATH stands for the file
    bool finding;      // a finding, on standard output with the summary (else on err)
  };
  // An empty file is refused with a one-line message on standard error and no summary. The demo
  // prefixed by the three UTF-8 byte-order-mark bytes gives an ordinary finding at 1:1 on standard
  // output, followed by the summary.
  const std::vector<Case> cases = {
      {"",
       "qpack: hlp check: 'PATH': empty: a control file begins with the line "
       "\"2.11-00-INST\"\n",
       false},
      {"\xEF\xBB\xBF" + ReadText(kDemoSource),
       "PATH:1:1: error: the file begins with a byte-order mark (U+FEFF), which the installer "
       "would read as part of the version line: save it as UTF-8 without one\nPATH: 1 error, 0 "
       "warnings\n",
       true},
  };
  for (const Case& c : cases) {
    Write("cause.hlp.txt", c.bytes);
    const Result check = Qpack({"hlp", "check", Path("cause.hlp.txt")});
    std::string expected = c.said;
    // Each PATH in the expected text is replaced by the real file path before comparing.
    for (size_t at = expected.find("PATH"); at != std::string::npos; at = expected.find("PATH"))
      expected.replace(at, 4, Path("cause.hlp.txt"));
    EXPECT_EQ(check.code, tools::kQpackFailed);
    // c.finding picks the stream that must hold the whole message; the other stream must stay
    // empty.
    EXPECT_EQ(c.finding ? check.out : check.err, expected);
    EXPECT_EQ(c.finding ? check.err : check.out, "");
  }
}

// Regression (found by hlp_check_fuzz under ASan): a section found inside a line reads on to
// the end of the file, where its texts are empty tokens that stand behind the last byte.
TEST(HlpCheckFunctionTest, TextsReadPastTheEndOfTheFileAreNotLookedAt) {
  // The input is only a CRLF version line and one line in which {IPath} stands with a bracketed
  // text behind it. The test needs only some error and that the form section counts as present,
  // found inside that line.
  const tools::hlp::CheckResult result =
      tools::hlp::CheckControlFile("2.11-00-INST\r\nsee {IPath} (status)");
  EXPECT_GT(result.errors, 0);
  EXPECT_TRUE(result.form.present);
}

TEST(HlpCheckFunctionTest, LinesCountTheSourceLinesAndTheControlFileIsPutBack) {
  // A built file whose version line is wrong, and a lone CR that is no line end of the source.
  const std::string control = "2.11-00-INST \r\n; a\rb\r\n{Closing}\r\n";
  // CheckControlFile works through the global control::Control().file. Setting a known one-byte
  // buffer first lets the test prove that the check restores the previous value.
  uint8_t kept_byte = 7;
  control::Control().file = control::ControlFile{&kept_byte, 1};
  const tools::hlp::CheckResult result = tools::hlp::CheckControlFile(control);
  EXPECT_EQ(control::Control().file.data, &kept_byte);
  EXPECT_EQ(control::Control().file.size, 1);
  // The global is reset to an empty ControlFile so no pointer to the local kept_byte remains after
  // this test.
  control::Control().file = control::ControlFile{};
  ASSERT_FALSE(result.findings.empty());
  EXPECT_EQ(result.findings[0].line, 1);
  EXPECT_NE(result.findings[0].text.find("the first line must read exactly"), std::string::npos);
  // Every finding but one is an error. The single warning, the lone CR, is checked below as the
  // last finding.
  EXPECT_EQ(result.errors + 1, static_cast<int>(result.findings.size()));
  EXPECT_EQ(result.warnings, 1);  // the lone CR, named on its line
  const tools::hlp::Finding& lone_cr = result.findings.back();
  EXPECT_EQ(lone_cr.line, 2);
  EXPECT_EQ(lone_cr.severity, tools::hlp::Severity::kWarning);
  EXPECT_NE(lone_cr.text.find("a lone CR"), std::string::npos);
  // Unlike the previous test, no {IPath} stands anywhere in this text, and the form is not
  // present.
  EXPECT_FALSE(result.form.present);
}

}  // namespace
