// Every shell example of the documentation runs as written against the built qpack and qinstall.
//
// The pages: README.md, every docs/*.md and every manual page docs/man/*.1. What is run:
// - every Markdown block fenced as ```sh, line by line (a line ending in `\` goes on), and every
//   .nf/.fi (or .EX/.EE) block of a manual page;
// - each command must end with exit status 0, or with the one its comment names (`# ..., exit 7`);
//   a comment that quotes a text (`# "qpack: 3 groups"`) names the first line the command prints
//   (standard output, or standard error when it prints nothing there).
// Blocks fenced as ```console are for the reader's own terminal (building the project with ./dev,
// the full-screen installer, root, a signing key) and are not run. A qpack or qinstall command in
// any other block is an error: an example that is neither run nor marked as not to run.
//
// Each block runs in a fresh folder of its own that holds what the examples name, made from the
// documentation's own examples and the demo package: my.hlp.txt and my-package.hlp.txt (the
// control file of docs/control-file.md), my.manifest with payload/ (the demo's manifest),
// manual.txt, qinstall.HLP and qinstall.BIN (the demo package as built), and demo/,
// docs/examples/ and build/bin/ as in the source tree. The built programs come first on PATH. An
// absolute path such as /opt/quorvane is taken below a stand-in root inside the scratch folder,
// whose name holds a blank, a quote and a non-ASCII letter, as a checkout's may.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell_quote.h"
#include "tests/tools/host_file_bytes.h"

namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = QUORVANE_SOURCE_DIR;
const std::string kBinDir = QUORVANE_BIN_DIR;
constexpr std::string_view kFence = "```";
constexpr std::string_view kRunTag = "sh";
constexpr std::string_view kNotRunTag = "console";
// A command that does not end within this many seconds has hung (waiting for a key, say).
constexpr const char* kCommandTimeout = "120";

// What a block is for the test.
enum class BlockKind {
  kRun,     // ```sh, or a manual page's example
  kNotRun,  // ```console
  kOther,   // any other block: a manifest, a control file, a record, a message
};

struct ExampleLine {
  int line = 0;      // 1-based, in the page
  std::string text;  // as written, continuation lines joined
};

struct ExampleBlock {
  std::string page;  // relative to the source tree
  int line = 0;      // of the opening fence
  BlockKind kind = BlockKind::kOther;
  std::vector<ExampleLine> lines;
};

std::string TrimLeft(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : text.substr(start);
}

// Joins the lines that end in a backslash with the ones after them.
std::vector<ExampleLine> JoinContinuations(const std::vector<ExampleLine>& lines) {
  std::vector<ExampleLine> joined;
  bool continued = false;
  for (const ExampleLine& line : lines) {
    if (continued) {
      joined.back().text += "\n" + line.text;
    } else {
      joined.push_back(line);
    }
    continued = !line.text.empty() && line.text.back() == '\\';
  }
  return joined;
}

// The fenced blocks of a Markdown page.
std::vector<ExampleBlock> MarkdownBlocks(const std::string& page, const std::string& text) {
  std::vector<ExampleBlock> blocks;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    ++number;
    const std::string trimmed = TrimLeft(line);
    if (trimmed.rfind(kFence, 0) == 0) {
      if (inside) {
        blocks.back().lines = JoinContinuations(blocks.back().lines);
      } else {
        std::istringstream info(trimmed.substr(kFence.size()));
        std::string tag;
        info >> tag;
        ExampleBlock block;
        block.page = page;
        block.line = number;
        block.kind = tag == kRunTag      ? BlockKind::kRun
                     : tag == kNotRunTag ? BlockKind::kNotRun
                                         : BlockKind::kOther;
        blocks.push_back(block);
      }
      inside = !inside;
    } else if (inside) {
      blocks.back().lines.push_back({number, line});
    }
  }
  return blocks;
}

// A line of a manual page's example as the reader sees it; false for an escape the test does not
// know (so that no example runs other than as it reads).
bool UnescapeRoff(const std::string& line, std::string& text) {
  static const std::vector<std::pair<std::string, std::string>> kEscapes = {
      {"\\-", "-"}, {"\\e", "\\"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\&", ""}, {"\\ ", " "}};
  text.clear();
  for (size_t at = 0; at < line.size();) {
    if (line[at] != '\\') {
      text += line[at++];
      continue;
    }
    bool known = false;
    for (const auto& [escape, meaning] : kEscapes) {
      if (line.compare(at, escape.size(), escape) == 0) {
        text += meaning;
        at += escape.size();
        known = true;
        break;
      }
    }
    if (!known) return false;
  }
  return true;
}

// The example blocks of a manual page: its .nf/.fi and .EX/.EE blocks, requests left out.
std::vector<ExampleBlock> ManualPageBlocks(const std::string& page, const std::string& text) {
  std::vector<ExampleBlock> blocks;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    ++number;
    if (line == ".nf" || line == ".EX") {
      inside = true;
      ExampleBlock block;
      block.page = page;
      block.line = number;
      block.kind = BlockKind::kRun;
      blocks.push_back(block);
    } else if (inside && (line == ".fi" || line == ".EE")) {
      inside = false;
      blocks.back().lines = JoinContinuations(blocks.back().lines);
    } else if (inside && line.rfind('.', 0) != 0) {
      std::string shown;
      if (!UnescapeRoff(line, shown)) {
        ADD_FAILURE() << page << ":" << number
                      << ": an escape the example test does not read: " << line;
      }
      blocks.back().lines.push_back({number, shown});
    }
  }
  return blocks;
}

// A line split into the command and its trailing comment (from a `#` that starts a word outside
// quotes).
struct CommandAndComment {
  std::string command;
  std::string comment;
};

CommandAndComment SplitComment(const std::string& line) {
  char quote = 0;
  for (size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
      if (c == '\\' && quote == '"') ++at;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '\\') {
      ++at;
    } else if (c == '#' &&
               (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t' || line[at - 1] == '\n')) {
      return {line.substr(0, at), line.substr(at + 1)};
    }
  }
  return {line, ""};
}

// The program a line starts, without its folder ("qpack", "qinstall", "setup.run", "./dev").
std::string FirstWord(const std::string& line) {
  std::istringstream in(TrimLeft(line));
  std::string word;
  in >> word;
  if (word == "$") in >> word;  // a prompt
  return word;
}

bool StartsOurProgram(const std::string& line) {
  const std::string word = FirstWord(SplitComment(line).command);
  const std::string name =
      word.substr(word.rfind('/') == std::string::npos ? 0 : word.rfind('/') + 1);
  return name == "qpack" || name == "qinstall" || name == "setup.run";
}

// The commands of a block, each with its comment: an indented line that holds only a comment
// goes on with the comment of the command above it; other comment lines and blank lines are left
// out.
std::vector<ExampleLine> ReadCommands(const std::vector<ExampleLine>& lines) {
  std::vector<ExampleLine> commands;
  for (const ExampleLine& line : lines) {
    const std::string command = TrimLeft(SplitComment(line.text).command);
    if (!command.empty()) {
      commands.push_back(line);
    } else if (!commands.empty() && TrimLeft(line.text).rfind('#', 0) == 0 &&
               TrimLeft(line.text) != line.text) {
      commands.back().text += " " + TrimLeft(line.text);
    }
  }
  return commands;
}

// What a command's comment says it does: its exit status and the first line it prints.
struct Expectation {
  int status = 0;
  bool shows_output = false;
  std::string first_line;
};

Expectation ExpectationOf(const std::string& comment) {
  Expectation expected;
  std::smatch match;
  static const std::regex kExit(R"(\bexit (\d+)\b)");
  if (std::regex_search(comment, match, kExit)) expected.status = std::stoi(match[1]);
  static const std::regex kShown(R"xx("([^"]*)")xx");
  if (std::regex_search(comment, match, kShown)) {
    expected.shows_output = true;
    expected.first_line = match[1];
  }
  return expected;
}

// The command with every absolute path moved below root ("/opt/q" becomes root + "/opt/q", as one
// quoted word); false with the reason when a path stands where it cannot be moved (in quotes).
bool MoveAbsolutePaths(const std::string& command, const std::string& root, std::string& moved,
                       std::string& reason) {
  moved.clear();
  for (size_t at = 0; at < command.size(); ++at) {
    const char c = command[at];
    const char before = at == 0 ? ' ' : command[at - 1];
    const bool word_start = before == ' ' || before == '\t' || before == '\n' || before == '=' ||
                            before == '>' || before == '<';
    if (c == '/' && word_start && command.compare(at, 5, "/dev/") != 0) {
      moved += shell_quote::Quoted(root);
    } else if (c == '/' && (before == '"' || before == '\'')) {
      reason = "an absolute path inside quotes, which the test cannot move into its folder";
      return false;
    }
    moved += c;
  }
  return true;
}

// Programs an example block must never start: they build, install as root or run containers.
bool NeverRun(const std::string& command) {
  const std::string word = FirstWord(command);
  return word == "./dev" || word == "sudo" || word == "su" || word == "docker" || word == "cmake" ||
         word == "apt-get" || word == "apt";
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs command with bash (pipefail) in folder, standard input empty, without a terminal.
Outcome RunCommand(const std::string& command, const fs::path& folder, const fs::path& logs) {
  const std::string out_path = (logs / "stdout").string();
  const std::string err_path = (logs / "stderr").string();
  const std::string path = kBinDir + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::setenv("PATH", path.c_str(), 1);
    ::unsetenv("TERM");
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execlp("timeout", "timeout", kCommandTimeout, "bash", "-o", "pipefail", "-c", command.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Outcome outcome;
  int status = 0;
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  outcome.out = tools_test::ReadFile(out_path);
  outcome.err = tools_test::ReadFile(err_path);
  return outcome;
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  const size_t start = line.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : line.substr(start);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The folder an example block starts in: what the documentation's examples name, made from its
// own examples and the demo package.
void MakeWorkbench(const fs::path& work) {
  const fs::path demo = fs::path(kSourceDir) / "demo";
  const fs::path control = fs::path(kSourceDir) / "docs/examples/first-package.hlp.txt";
  fs::create_directories(work / "build/bin");
  fs::create_directories(work / "docs/examples");
  fs::create_directories(work / "demo");
  fs::copy(demo / "payload", work / "demo/payload", fs::copy_options::recursive);
  fs::copy(demo / "payload", work / "payload", fs::copy_options::recursive);
  for (const char* name : {"qinstall.hlp.txt", "package.manifest"})
    fs::copy_file(demo / name, work / "demo" / name);
  fs::copy_file(control, work / "docs/examples/first-package.hlp.txt");
  fs::copy_file(control, work / "my.hlp.txt");
  fs::copy_file(control, work / "my-package.hlp.txt");
  fs::copy_file(demo / "package.manifest", work / "my.manifest");
  fs::copy_file(demo / "payload/quorvane.manual.txt", work / "manual.txt");
  for (const char* name : {"qinstall.HLP", "qinstall.BIN"})
    fs::copy_file(fs::path(kBinDir) / name, work / name);
}

// Every page of the documentation, relative to the source tree.
std::vector<std::string> DocumentationPages() {
  std::vector<std::string> pages = {"README.md"};
  for (const auto& [folder, extension] :
       std::vector<std::pair<std::string, std::string>>{{"docs", ".md"}, {"docs/man", ".1"}}) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(fs::path(kSourceDir) / folder)) {
      if (entry.path().extension() == extension)
        found.push_back(folder + "/" + entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    pages.insert(pages.end(), found.begin(), found.end());
  }
  return pages;
}

std::vector<ExampleBlock> BlocksOf(const std::string& page) {
  const std::string text = tools_test::ReadFile(fs::path(kSourceDir) / page);
  return page.size() > 2 && page.compare(page.size() - 2, 2, ".1") == 0
             ? ManualPageBlocks(page, text)
             : MarkdownBlocks(page, text);
}

class DocShellExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder whose name holds a blank, a quote and a non-ASCII letter.
    const std::string pattern_text = (fs::temp_directory_path() / "qv doc's ü XXXXXX").string();
    std::vector<char> pattern(pattern_text.begin(), pattern_text.end());
    pattern.push_back('\0');
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern.data();
    root_ = scratch_ / "root";
    logs_ = scratch_ / "logs";
    fs::create_directories(root_ / "opt");
    fs::create_directories(root_ / "tmp");
    fs::create_directories(logs_);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  // Runs every line of a block in a fresh workbench, up to the first that fails.
  void RunBlock(const ExampleBlock& block) {
    const fs::path work = scratch_ / "work";
    fs::remove_all(work);
    fs::remove_all(root_ / "opt");
    fs::remove_all(root_ / "tmp");
    fs::create_directories(root_ / "opt");
    fs::create_directories(root_ / "tmp");
    MakeWorkbench(work);
    for (const ExampleLine& line : ReadCommands(block.lines)) {
      const CommandAndComment parts = SplitComment(line.text);
      SCOPED_TRACE(block.page + ":" + std::to_string(line.line) + ": " + line.text);
      ASSERT_FALSE(NeverRun(parts.command))
          << "this command must not run in a test: fence its block as ```console";
      std::string command, reason;
      ASSERT_TRUE(MoveAbsolutePaths(parts.command, root_.string(), command, reason)) << reason;
      const Expectation expected = ExpectationOf(parts.comment);
      const Outcome outcome = RunCommand(command, work, logs_);
      ++commands_run_;
      const bool as_shown = outcome.status == expected.status;
      EXPECT_EQ(outcome.status, expected.status) << "run as: " << command << "\nstdout:\n"
                                                 << outcome.out.substr(0, 2000) << "\nstderr:\n"
                                                 << outcome.err.substr(0, 2000);
      if (expected.shows_output) {
        const std::string printed = outcome.out.empty() ? outcome.err : outcome.out;
        EXPECT_EQ(FirstLine(Replaced(printed, root_.string() + "/", "/")), expected.first_line)
            << "the first line printed is not the one the documentation shows";
      }
      if (!as_shown) return;  // the lines after it build on what it should have made
    }
  }

  fs::path scratch_, root_, logs_;
  int commands_run_ = 0;
};

TEST_F(DocShellExamples, EveryShellExampleRunsAsWritten) {
  int blocks_run = 0;
  for (const std::string& page : DocumentationPages()) {
    for (const ExampleBlock& block : BlocksOf(page)) {
      SCOPED_TRACE(page + ":" + std::to_string(block.line) + ": the block that starts here");
      if (block.kind == BlockKind::kRun) {
        ++blocks_run;
        RunBlock(block);
        continue;
      }
      for (const ExampleLine& line : block.lines) {
        EXPECT_FALSE(block.kind == BlockKind::kOther && StartsOurProgram(line.text))
            << page << ":" << line.line << ": a qpack or qinstall command in a block that is "
            << "neither run (```sh) nor marked for the reader's own terminal (```console): "
            << line.text;
      }
    }
  }
  // The reading itself cannot have lost the examples: the README and the pages have many.
  EXPECT_GE(blocks_run, 5);
  EXPECT_GE(commands_run_, 20);
}

// The rules by which the test reads a page: the fence tags, the comments and the paths.
TEST(DocShellExampleReading, FenceTagsCommentsAndPaths) {
  const std::vector<ExampleBlock> blocks =
      MarkdownBlocks("page.md",
                     "Text\n```sh\nqpack bin list q.BIN   # groups\nqpack a x.rar \\\n  y\n```\n"
                     "```console\n./dev test\n```\n```\ngroup 0 .\nqinstall --target d\n```\n");
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].kind, BlockKind::kRun);
  EXPECT_EQ(blocks[0].line, 2);
  ASSERT_EQ(blocks[0].lines.size(), 2u);
  EXPECT_EQ(blocks[0].lines[1].text, "qpack a x.rar \\\n  y");
  EXPECT_EQ(blocks[0].lines[1].line, 4);
  EXPECT_EQ(blocks[1].kind, BlockKind::kNotRun);
  EXPECT_EQ(blocks[2].kind, BlockKind::kOther);
  EXPECT_FALSE(StartsOurProgram(blocks[2].lines[0].text));
  EXPECT_TRUE(StartsOurProgram(blocks[2].lines[1].text));
  EXPECT_TRUE(StartsOurProgram("$ ./setup.run --check"));
  EXPECT_TRUE(StartsOurProgram("build/bin/qpack --help"));
  EXPECT_FALSE(StartsOurProgram("qinstall: /home/u/setup.run: this one-file installer is damaged"));

  const std::vector<ExampleLine> commands = ReadCommands({{1, "# Build it"},
                                                          {2, "qpack x a   # one"},
                                                          {3, "            # \"two\""},
                                                          {4, ""},
                                                          {5, "# then"},
                                                          {6, "qpack t a"}});
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].line, 2);
  EXPECT_EQ(ExpectationOf(SplitComment(commands[0].text).comment).first_line, "two");
  EXPECT_EQ(commands[1].text, "qpack t a");

  const CommandAndComment split = SplitComment("qpack x 'a #b' \"#c\" d#e  # prints \"x\", exit 7");
  EXPECT_EQ(split.command, "qpack x 'a #b' \"#c\" d#e  ");
  const Expectation expected = ExpectationOf(split.comment);
  EXPECT_EQ(expected.status, 7);
  EXPECT_TRUE(expected.shows_output);
  EXPECT_EQ(expected.first_line, "x");
  EXPECT_FALSE(ExpectationOf(" the form's default components").shows_output);
  EXPECT_EQ(ExpectationOf(" the form's default components").status, 0);

  std::string moved, reason;
  ASSERT_TRUE(MoveAbsolutePaths("qinstall --target /opt/q --log=/tmp/l >/dev/null", "/s 'ü", moved,
                                reason));
  EXPECT_EQ(moved, "qinstall --target '/s '\\''ü'/opt/q --log='/s '\\''ü'/tmp/l >/dev/null");
  EXPECT_FALSE(MoveAbsolutePaths("qinstall --target \"/opt/q\"", "/s", moved, reason));

  const std::vector<ExampleBlock> manual = ManualPageBlocks(
      "page.1", ".SH EXAMPLES\n.nf\n.RS\nqpack preview q.HLP \\-\\-screen form\n.RE\n.fi\n");
  ASSERT_EQ(manual.size(), 1u);
  EXPECT_EQ(manual[0].kind, BlockKind::kRun);
  ASSERT_EQ(manual[0].lines.size(), 1u);
  EXPECT_EQ(manual[0].lines[0].text, "qpack preview q.HLP --screen form");
  EXPECT_EQ(manual[0].lines[0].line, 4);
}

}  // namespace
