// qpack preview: the installer's own screens run on the headless screen with scripted keys,
// checked on the demo package screen by screen, on its terminal and HTML output, on control
// files that cannot show every screen, and on the rule that no file is written.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/code_page_437.h"
#include "tests/file_size_limit.h"
#include "tests/tools/host_file_bytes.h"
#include "tools/bin/package_builder.h"
#include "tools/bin/package_manifest.h"
#include "tools/hlp/control_source.h"
#include "tools/preview/ansi_screens.h"
#include "tools/preview/preview_inputs.h"
#include "tools/preview/preview_plan.h"
#include "tools/preview/preview_run.h"
#include "tools/qpack/command_table.h"

namespace {

namespace fs = std::filesystem;
using tools::preview::PreviewScreen;

const std::string kDemoDir = std::string(QUORVANE_SOURCE_DIR) + "/demo";

// Every screen of the demo package, in the order the preview shows them.
const std::vector<std::string> kDemoScreens = {
    "cannot-read",  "wrong-version", "corrupt", "logo",   "NoBin",  "BadBin",         "licence",
    "form",         "help-1",        "help-2",  "help-3", "help-4", "help-5",         "help-6",
    "form-toggled", "NoPth",         "no-help", "abort",  "InCan",  "form-directory", "run-start",
    "DoX",          "run-half",      "run-end", "CrErr",  "WrErr",  "UnpErr",         "Done"};

using tools_test::ReadFile;
using tools_test::WriteFile;

std::string Scrambled(std::string bytes) {
  std::vector<uint8_t> image(bytes.begin(), bytes.end());
  tools::ScrambleImage(image);
  return std::string(image.begin(), image.end());
}

// The control file for a UTF-8 source, scrambled.
std::string ControlFile(const std::string& source) {
  std::string control;
  std::string error;
  EXPECT_TRUE(tools::HlpSourceToControl(source, control, error)) << error;
  return Scrambled(control);
}

std::string DemoPackage() {
  tools::PackageManifest manifest;
  std::string error;
  std::vector<uint8_t> image;
  EXPECT_TRUE(tools::ReadManifest(kDemoDir + "/package.manifest", manifest, error)) << error;
  EXPECT_TRUE(tools::BuildPackageImage(manifest, image, error)) << error;
  return Scrambled(std::string(image.begin(), image.end()));
}

// Every entry below dir, with its size, for comparing a directory before and after.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    entries.insert(fs::relative(entry.path(), dir).string() + " " +
                   (entry.is_regular_file() ? std::to_string(entry.file_size()) : "dir"));
  }
  return entries;
}

// The screen's row as code page bytes.
std::string Row(const PreviewScreen& s, int row) {
  std::string text;
  for (int column = 0; column < platform::kScreenColumns; ++column)
    text += static_cast<char>(s.Char(row, column));
  return text;
}

bool Shows(const PreviewScreen& s, const std::string& text) {
  for (int row = 0; row < platform::kScreenRows; ++row) {
    if (Row(s, row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Dump(const PreviewScreen& s) {
  std::string text = "[" + s.name + "]\n";
  for (int row = 0; row < platform::kScreenRows; ++row)
    text += platform::Cp437ToUtf8(Row(s, row)) + "\n";
  return text;
}

const PreviewScreen* Find(const std::vector<PreviewScreen>& screens, const std::string& name) {
  const auto it = std::find_if(screens.begin(), screens.end(),
                               [&](const PreviewScreen& s) { return s.name == name; });
  return it == screens.end() ? nullptr : &*it;
}

// The row that shows text, or -1.
int RowOf(const PreviewScreen& s, const std::string& text) {
  for (int row = 0; row < platform::kScreenRows; ++row) {
    if (Row(s, row).find(text) != std::string::npos) return row;
  }
  return -1;
}

constexpr char kFullBlock = static_cast<char>(0xDB);
constexpr int kDemoBarWidth = 44;  // section Run of the demo

// The full blocks of the run window's progress bar, in the row below its "Progress" label.
int BarBlocks(const PreviewScreen& s) {
  const int label = RowOf(s, "Progress    :");
  if (label < 0) return -1;
  const std::string text = Row(s, label + 1);
  return static_cast<int>(std::count(text.begin(), text.end(), kFullBlock));
}

struct Result {
  int code;
  std::string out;
  std::string err;
};

Result Qpack(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = tools::QpackMain(args, out, err);
  return {code, out.str(), err.str()};
}

// The demo's control file and package in a folder of their own; the preview runs in another,
// empty, current directory, where a file written by mistake would show.
class PreviewTest : public testing::Test {
 protected:
  void SetUp() override {
    char files[] = "/tmp/qv_preview_files_XXXXXX";
    char work[] = "/tmp/qv_preview_cwd_XXXXXX";
    ASSERT_NE(::mkdtemp(files), nullptr);
    ASSERT_NE(::mkdtemp(work), nullptr);
    files_ = files;
    work_ = work;
    demo_source_ = ReadFile(kDemoDir + "/qinstall.hlp.txt");
    WriteFile(Hlp(), ControlFile(demo_source_));
    WriteFile(Bin(), DemoPackage());
    old_cwd_ = fs::current_path();
    fs::current_path(work_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(files_);
    fs::remove_all(work_);
  }
  std::string Hlp() const { return (files_ / "qinstall.HLP").string(); }
  std::string Bin() const { return (files_ / "qinstall.BIN").string(); }

  tools::preview::PreviewResult Preview(const std::string& hlp, const std::string& bin) {
    tools::preview::PreviewInputs inputs;
    std::string error;
    EXPECT_TRUE(tools::preview::LoadPreviewInputs(hlp, bin, inputs, error)) << error;
    return tools::preview::RunPreview(inputs, tools::preview::PlanPreview(inputs));
  }

  fs::path files_;
  fs::path work_;
  fs::path old_cwd_;
  std::string demo_source_;
};

std::vector<std::string> Names(const std::vector<PreviewScreen>& screens) {
  std::vector<std::string> names;
  for (const PreviewScreen& s : screens)
    names.push_back(s.name);
  return names;
}

TEST_F(PreviewTest, ShowsEveryScreenOfTheDemoPackageAndWritesNoFile) {
  const std::set<std::string> cwd_before = Listing(work_);
  const std::set<std::string> files_before = Listing(files_);
  const tools::preview::PreviewResult result = Preview(Hlp(), Bin());
  EXPECT_EQ(Listing(work_), cwd_before);
  EXPECT_EQ(Listing(files_), files_before);

  ASSERT_EQ(Names(result.screens), kDemoScreens);
  EXPECT_TRUE(result.not_shown.empty());

  // Texts by which each screen is recognised: a box title or a line the screen alone shows.
  struct Expect {
    const char* name;
    std::vector<std::string> texts;
  };
  const std::vector<Expect> expected = {
      {"cannot-read", {" Error ", "Can't read helpfile."}},
      {"wrong-version", {" Error ", "Illegal version of helpfile."}},
      {"corrupt", {"Controlfile is corrupt", "Can't continue"}},
      {"logo", {"Installation of the demo package", "Reading the package archive ..."}},
      {"NoBin", {" Error ", "was not found beside the installer."}},
      {"BadBin", {" Error ", "or belongs to another release."}},
      {"licence", {" Licence agreement ", "F2 = accept the licence"}},
      {"form", {" Components and target directory ", "Registration forms  . . . :   no"}},
      {"help-1", {"Help", "QVSTAT prints how often each file was requested."}},
      {"help-2", {"Help", "report. They go into TEMPLATE\\ below the target directory."}},
      {"help-3", {"Help", "the target directory. You need them only when you register."}},
      {"help-4", {"Help", "WHATSNEW.TXT and FAQ.TXT go into DOCUMENT\\"}},
      {"help-5", {"Help", "writes it out as the plain text file DOCUMENT\\QUORVANE.DOC."}},
      {"help-6", {"Help", "The directory that Quorvane is installed into."}},
      {"form-toggled", {"Request tools . . . . . . :   no", "Registration forms  . . . :  yes"}},
      {"NoPth", {" Note ", "Please enter a target directory first:"}},
      {"no-help", {" Help ", "No help is available for this box.", " Note "}},
      {"abort", {"Do you really want to abort the installation?"}},
      {"InCan", {" Cancel ", "Nothing has been written yet."}},
      {"form-directory", {"Target directory:  QUORVANE\xB0"}},
      {"run-start", {" Installing ", "Installing the selected components ..."}},
      {"DoX", {" Documentation ", "Writing the documentation file ..."}},
      {"run-half", {" Installing "}},
      {"run-end", {" Installing ", "QUORVANE.SRC"}},
      {"CrErr", {" Error ", "A file cannot be created in the target directory."}},
      {"WrErr", {" Error ", "the disk may be full. The installation stops here."}},
      {"UnpErr", {" Error ", "The package cannot be unpacked: it is damaged."}},
      {"Done", {" Done ", "Quorvane has been installed.", "Please register Quorvane"}},
  };
  ASSERT_EQ(expected.size(), kDemoScreens.size());
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.name);
    const PreviewScreen* s = Find(result.screens, e.name);
    ASSERT_NE(s, nullptr);
    for (const std::string& text : e.texts)
      EXPECT_TRUE(Shows(*s, text)) << text << "\n" << Dump(*s);
    EXPECT_FALSE(s->caption.empty());
  }

  // The path form as it opens: field 1's label in the highlight bar (inverted foreground with
  // A3 of the form's scheme).
  const PreviewScreen& form = *Find(result.screens, "form");
  const int field_row = RowOf(form, "Request tools");
  ASSERT_GE(field_row, 0) << Dump(form);
  const auto request = static_cast<int>(Row(form, field_row).find("Request tools"));
  EXPECT_EQ(form.Attr(field_row, request), 0x1F);
  EXPECT_EQ(form.Attr(field_row, request + 8), 0x30);  // "tools" is past the first blank
  // The directory being typed: the input line's colours, the cursor behind the text.
  const PreviewScreen& typing = *Find(result.screens, "form-directory");
  const int typed_row = RowOf(typing, "QUORVANE");
  ASSERT_GE(typed_row, 0) << Dump(typing);
  const auto typed = static_cast<int>(Row(typing, typed_row).find("QUORVANE"));
  EXPECT_EQ(typing.Attr(typed_row, typed), 0x1F);
  EXPECT_TRUE(typing.cursor_visible);
  EXPECT_EQ(typing.cursor_row, typed_row);
  EXPECT_EQ(typing.cursor_column, typed + 8);
  // The progress bar: empty, part-way, full.
  EXPECT_EQ(BarBlocks(*Find(result.screens, "run-start")), 0);
  const int half = BarBlocks(*Find(result.screens, "run-half"));
  EXPECT_GE(half, kDemoBarWidth / 2);
  EXPECT_LT(half, kDemoBarWidth);
  EXPECT_EQ(BarBlocks(*Find(result.screens, "run-end")), kDemoBarWidth);
  // Error boxes are drawn in scheme 8: the title in A4.
  const PreviewScreen& create = *Find(result.screens, "CrErr");
  const int title_row = RowOf(create, " Error ");
  ASSERT_GE(title_row, 0);
  const auto title = static_cast<int>(Row(create, title_row).find(" Error "));
  EXPECT_EQ(create.Attr(title_row, title + 1), 0x4F);
}

TEST_F(PreviewTest, WithoutAPackageTheBuiltInOneShowsTheRunScreens) {
  const std::set<std::string> before = Listing(work_);
  const tools::preview::PreviewResult result = Preview(Hlp(), "");
  EXPECT_EQ(Listing(work_), before);
  EXPECT_EQ(Names(result.screens), kDemoScreens);
  const PreviewScreen* end = Find(result.screens, "run-end");
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(Shows(*end, "MANUAL.SRC")) << Dump(*end);
  EXPECT_EQ(BarBlocks(*end), kDemoBarWidth);

  const Result listed = Qpack({"preview", Hlp(), "--list"});
  EXPECT_EQ(listed.code, tools::kQpackOk);
  EXPECT_NE(listed.err.find("qpack: preview: no FILE.BIN given"), std::string::npos) << listed.err;
}

// A control file that cannot show every screen: those screens are named with the reason and
// the rest are still shown.
TEST_F(PreviewTest, ScreensAControlFileCannotShowAreNamedWithTheReason) {
  struct Case {
    const char* what;
    std::string from, to;  // the change to the demo's control-file source
    std::vector<std::string> not_shown;
    std::string reason;               // part of the first reason
    std::vector<std::string> absent;  // screens of fields the form does not have
  };
  const std::vector<Case> cases = {
      {"a form of three fields",
       "60 10 6                                          ; width, height, field count",
       "60 10 3",
       {"form-directory", "run-start", "DoX", "run-half", "run-end", "CrErr", "WrErr", "UnpErr",
        "Done"},
       "no directory field (field 6)",
       {"help-4", "help-5", "help-6"}},
      {"a field whose help section is missing",
       "{Tmpl} Request templates",
       "{Tmpx} Templates",
       {"help-2"},
       "no help section {Tmpl}",
       {}},
      {"a directory field without room",
       " 3 8 32 64 (Target directory:  )",
       " 3 8 32 0 (Target directory:  )",
       {"form-directory", "run-start", "DoX", "run-half", "run-end", "CrErr", "WrErr", "UnpErr",
        "Done"},
       "room for no character",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = demo_source_;
    const std::size_t at = source.find(c.from);
    ASSERT_NE(at, std::string::npos);
    source.replace(at, c.from.size(), c.to);
    WriteFile(files_ / "changed.HLP", ControlFile(source));
    const tools::preview::PreviewResult result = Preview((files_ / "changed.HLP").string(), Bin());
    std::vector<std::string> names;
    for (const auto& [name, why] : result.not_shown)
      names.push_back(name);
    EXPECT_EQ(names, c.not_shown);
    ASSERT_FALSE(result.not_shown.empty());
    EXPECT_NE(result.not_shown[0].second.find(c.reason), std::string::npos)
        << result.not_shown[0].second;
    std::vector<std::string> shown = kDemoScreens;
    std::erase_if(shown, [&](const std::string& n) {
      return std::find(names.begin(), names.end(), n) != names.end() ||
             std::find(c.absent.begin(), c.absent.end(), n) != c.absent.end();
    });
    EXPECT_EQ(Names(result.screens), shown);
  }
}

TEST(PreviewAnsi, AttributesBecomeSixteenColourSgrWithRedAndBlueSwapped) {
  struct Case {
    uint8_t attribute;
    const char* sgr;
  };
  const Case cases[] = {
      {0x1F, "\x1b[0;97;44m"},   // white on blue: PC blue 1 is ANSI 4
      {0x4E, "\x1b[0;93;41m"},   // yellow on red: PC red 4 is ANSI 1
      {0x70, "\x1b[0;30;47m"},   // black on grey
      {0x08, "\x1b[0;90;40m"},   // dark grey on black
      {0xF1, "\x1b[0;34;107m"},  // blue on a bright white background
      {0x36, "\x1b[0;33;46m"},   // brown on cyan
  };
  for (const Case& c : cases)
    EXPECT_EQ(tools::preview::AttributeSgr(c.attribute, false), c.sgr) << int(c.attribute);
  EXPECT_EQ(tools::preview::AttributeSgr(0x1F, true), "\x1b[0;97;44;4m");
}

TEST_F(PreviewTest, TerminalOutputShowsEachScreenUnderItsNameInColour) {
  const Result one = Qpack({"preview", Hlp(), Bin(), "--screen", "licence"});
  ASSERT_EQ(one.code, tools::kQpackOk) << one.err;
  EXPECT_EQ(one.err, "");
  std::vector<std::string> lines;
  std::istringstream in(one.out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u + platform::kScreenRows);
  EXPECT_NE(lines[0].find("[licence]"), std::string::npos) << lines[0];
  // The status line (scheme 1: black on grey) with its text as UTF-8.
  EXPECT_EQ(lines[25].rfind("\x1b[0;30;47mF2 = accept the licence", 0), 0u) << lines[25];
  // The frame of the licence window: box drawing as UTF-8 in A2 of scheme 4 (0x37).
  EXPECT_NE(lines[5].find("\x1b[0;37;46m\xE2\x95\x92\xE2\x95\x90"), std::string::npos) << lines[5];

  const Result all = Qpack({"preview", Hlp(), Bin(), "--plain"});
  ASSERT_EQ(all.code, tools::kQpackOk) << all.err;
  EXPECT_EQ(all.out.find('\x1b'), std::string::npos);
  std::vector<std::string> named;
  std::istringstream all_in(all.out);
  for (std::string line; std::getline(all_in, line);) {
    if (line.rfind("[", 0) == 0) named.push_back(line.substr(1, line.find(']') - 1));
  }
  EXPECT_EQ(named, kDemoScreens);
}

TEST_F(PreviewTest, AnUnknownScreenNameListsTheNames) {
  const Result r = Qpack({"preview", Hlp(), Bin(), "--screen", "nosuch"});
  EXPECT_EQ(r.code, tools::kQpackUsage);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  for (const std::string& name : kDemoScreens)
    EXPECT_NE(r.err.find(" " + name), std::string::npos) << name;
}

TEST_F(PreviewTest, InputsTheInstallerWouldNotShowAreRefused) {
  WriteFile(files_ / "old.HLP", Scrambled("2.10-00-INST\r\n{Logo} 0\r\n"));
  WriteFile(files_ / "short.HLP", ControlFile("2.11-00-INST\n{Logo} 0\n"));
  WriteFile(files_ / "bad.BIN", Scrambled("XXXX"));
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string needle;
  };
  const std::vector<Case> cases = {
      {{"preview"}, tools::kQpackUsage, "missing FILE.HLP"},
      {{"preview", Hlp(), Bin(), "extra"}, tools::kQpackUsage, "unexpected operand 'extra'"},
      {{"preview", Hlp(), "--screen"}, tools::kQpackUsage, "--screen needs a value"},
      {{"preview", Hlp(), "--colour"}, tools::kQpackUsage, "unknown option '--colour'"},
      {{"preview", (files_ / "none.HLP").string()}, tools::kQpackFailed, "cannot be read"},
      {{"preview", (files_ / "old.HLP").string()}, tools::kQpackFailed, "not a control file"},
      {{"preview", (files_ / "short.HLP").string()},
       tools::kQpackFailed,
       "no section RdBin, ButDef"},
      {{"preview", Hlp(), (files_ / "bad.BIN").string()}, tools::kQpackFailed, "wrong signature"},
  };
  for (const Case& c : cases) {
    const Result r = Qpack(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.err.rfind("qpack: preview: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.needle), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// The tags of an HTML text balance: every opened element is closed in order (void elements
// and the doctype aside). Returns "" or what is wrong.
std::string TagBalance(const std::string& html) {
  static const std::set<std::string> kVoid = {"meta", "br", "hr", "img", "link", "input"};
  std::vector<std::string> open;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string::npos) {
    const std::size_t end = html.find('>', at);
    if (end == std::string::npos) return "a tag is not closed at " + std::to_string(at);
    const std::string tag = html.substr(at + 1, end - at - 1);
    at = end + 1;
    if (tag.empty() || tag[0] == '!') continue;
    const bool closing = tag[0] == '/';
    const std::string name =
        tag.substr(closing ? 1 : 0, tag.find_first_of(" >") - (closing ? 1 : 0));
    if (kVoid.count(name) != 0) continue;
    if (!closing) {
      open.push_back(name);
    } else if (open.empty() || open.back() != name) {
      return "</" + name + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">");
    } else {
      open.pop_back();
    }
  }
  return open.empty() ? "" : "<" + open.back() + "> is never closed";
}

TEST_F(PreviewTest, HtmlPageHoldsEveryScreenAndIsWellFormed) {
  const fs::path page = files_ / "preview.html";
  const Result r = Qpack({"preview", Hlp(), Bin(), "--html", page.string()});
  ASSERT_EQ(r.code, tools::kQpackOk) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string html = ReadFile(page);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_EQ(TagBalance(html), "");
  // Self-contained: nothing fetched, nothing run.
  for (const char* outside : {"<script", "<link", "src=", "http:", "https:", "url("})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  for (const std::string& name : kDemoScreens) {
    EXPECT_NE(html.find("<section id=\"screen-" + name + "\">\n<h2>" + name + "</h2>"),
              std::string::npos)
        << name;
  }
  // 25 rows per grid, each cell's colours as PC colour classes.
  std::size_t grids = 0;
  for (std::size_t at = 0; (at = html.find("<pre class=\"screen\">", at)) != std::string::npos;
       ++grids) {
    const std::size_t end = html.find("</pre>", at);
    const std::string grid = html.substr(at, end - at);
    EXPECT_EQ(std::count(grid.begin(), grid.end(), '\n'), platform::kScreenRows);
    at = end;
  }
  EXPECT_EQ(grids, kDemoScreens.size());
  EXPECT_NE(html.find("<span class=\"f0 b7\">F2 = accept the licence"), std::string::npos);
  EXPECT_NE(html.find(".f1{color:#0000aa}"), std::string::npos);  // PC colour 1 is blue

  // One screen alone.
  const Result one = Qpack({"preview", Hlp(), Bin(), "--html", page.string(), "--screen", "Done"});
  ASSERT_EQ(one.code, tools::kQpackOk) << one.err;
  const std::string single = ReadFile(page);
  EXPECT_EQ(TagBalance(single), "");
  EXPECT_NE(single.find("id=\"screen-Done\""), std::string::npos);
  EXPECT_EQ(single.find("id=\"screen-licence\""), std::string::npos);
}

}  // namespace

namespace {

// Regression: a control-file source was refused as "not a control file", while `qpack hlp
// check` takes both. The source previews the same screens as the file built from it.
TEST_F(PreviewTest, AControlFileSourcePreviewsAsItsBuiltFile) {
  const std::string source = (files_ / "qinstall.hlp.txt").string();
  WriteFile(source, demo_source_);
  const Result from_source = Qpack({"preview", source, Bin(), "--plain"});
  EXPECT_EQ(from_source.code, 0) << from_source.err;
  const Result from_built = Qpack({"preview", Hlp(), Bin(), "--plain"});
  EXPECT_EQ(from_source.out, from_built.out);
  // A source with a fault is refused with its line.
  WriteFile(source, "2.11-00-INST\n{RdBin}\n(\xE2\x82\xAC)\n");
  const Result faulty = Qpack({"preview", source});
  EXPECT_EQ(faulty.code, tools::kQpackFailed);
  EXPECT_NE(faulty.err.find(source + ":3:"), std::string::npos) << faulty.err;
}

// Regression: the page was written over the old one in place, so a write that failed (a full
// disk, a file-size limit) left it cut short. It is written under a temporary name and renamed.
TEST_F(PreviewTest, AnHtmlPageThatCannotBeWrittenLeavesTheOldOne) {
  const fs::path page = files_ / "preview.html";
  const std::string old_page(64 * 1024, 'o');
  WriteFile(page, old_page);
  Result r;
  {
    const test_support::FileSizeLimit limit(16 * 1024);  // far less than the page
    r = Qpack({"preview", Hlp(), Bin(), "--html", page.string()});
  }
  EXPECT_EQ(r.code, tools::kQpackFailed);
  EXPECT_NE(r.err.find("qpack: preview: '" + page.string() + "': cannot write"), std::string::npos)
      << r.err;
  EXPECT_TRUE(ReadFile(page) == old_page) << "the old page is cut or replaced";
  EXPECT_EQ(std::distance(fs::directory_iterator(files_), fs::directory_iterator()), 3)
      << "no temporary file is left";
}

}  // namespace
