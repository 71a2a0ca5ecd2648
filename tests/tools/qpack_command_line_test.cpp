// qpack's command line as one reading for every command: help for every row of the command
// table, usage errors that say what was wrong in one "qpack: " line, options anywhere, "--" and
// "-" for standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/host_file_bytes.h"
#include "tools/qpack/command_table.h"

namespace {

namespace fs = std::filesystem;

// The exit code and everything written to each stream by one run of qpack.
struct Result {
  int code;
  std::string out;
  std::string err;
};

// The args are the words after the program's name. Running in the same process lets the tests
// compare exact text without starting a child.
Result Qpack(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = tools::QpackMain(args, out, err);
  return {code, out.str(), err.str()};
}

std::string FirstLine(const std::string& text) {
  // With no line feed, find gives npos and substr returns the whole text.
  return text.substr(0, text.find('\n'));
}

// The words that name a row: {"bin", "build"} or {"scramble"}.
std::vector<std::string> WordsOf(const tools::QpackCommand& command) {
  std::vector<std::string> words;
  // A row whose family is the empty C string gives only its own name, such as {"scramble"}.
  if (*command.family != '\0') words.emplace_back(command.family);
  words.emplace_back(command.name);
  return words;
}

// Every row of the command table appears in the overview. Both "help WORDS" and "WORDS --help"
// answer with the same text, which exits 0, writes nothing to standard error and starts "usage:
// qpack NAME ".
TEST(QpackCommandLine, HelpAnswersForEveryCommandOfTheTable) {
  const Result overview = Qpack({"--help"});
  EXPECT_EQ(overview.code, 0);
  EXPECT_EQ(Qpack({"help"}).out, overview.out);
  for (const tools::QpackCommand& command : tools::QpackCommands()) {
    const std::string name = tools::CommandName(command);
    // The two blanks before the name and the one after match a whole entry, so "l" is not found
    // inside "list".
    EXPECT_NE(overview.out.find("  " + name + " "), std::string::npos) << name;
    std::vector<std::string> help = {"help"};
    for (const std::string& word : WordsOf(command))
      help.push_back(word);
    const Result asked = Qpack(help);
    EXPECT_EQ(asked.code, 0) << name << ": " << asked.err;
    EXPECT_EQ(asked.err, "") << name;
    // rfind at position 0 is a prefix test: it returns 0 only when the first line starts with the
    // text.
    EXPECT_EQ(FirstLine(asked.out).rfind("usage: qpack " + name + " ", 0), 0u) << asked.out;
    std::vector<std::string> dashed = WordsOf(command);
    dashed.push_back("--help");
    EXPECT_EQ(Qpack(dashed).out, asked.out) << name;
  }
  // A family's help is the help of each of its commands.
  const Result bin = Qpack({"help", "bin"});
  EXPECT_EQ(bin.code, 0);
  // The family's help must contain the whole help of "bin extract" as one piece.
  EXPECT_NE(bin.out.find(Qpack({"help", "bin", "extract"}).out), std::string::npos);
  EXPECT_EQ(Qpack({"bin", "--help"}).out, bin.out);
}

// Each case must exit with kQpackUsage, write nothing to standard output, and write exactly its
// line plus one line feed to standard error.
TEST(QpackCommandLine, UsageErrorsSayWhatWasWrongInOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string line;  // the first (and only) line on standard error
  };
  const Case cases[] = {
      {{}, "qpack: no command given (try 'qpack --help')"},
      {{"frobnicate"}, "qpack: unknown command 'frobnicate' (try 'qpack --help')"},
      {{"help", "frobnicate"}, "qpack: help: unknown command 'frobnicate' (try 'qpack --help')"},
      {{"help", "bin", "frob"}, "qpack: help: unknown command 'bin frob' (try 'qpack --help')"},
      {{"--version", "hlp"}, "qpack: --version takes no arguments"},
      {{"scramble", "only-one"}, "qpack: scramble: missing OUT (try 'qpack help scramble')"},
      {{"scramble"}, "qpack: scramble: missing IN OUT (try 'qpack help scramble')"},
      {{"hlp"}, "qpack: hlp: expected build, check, dump or sections (try 'qpack help hlp')"},
      {{"hlp", "pack", "x"},
       "qpack: hlp: unknown command 'pack': expected build, check, dump or sections (try "
       "'qpack help hlp')"},
      {{"hlp", "check"}, "qpack: hlp check: missing SRC|IN.HLP (try 'qpack help hlp check')"},
      {{"hlp", "build", "x"}, "qpack: hlp build: missing OUT.HLP (try 'qpack help hlp build')"},
      {{"hlp", "build", "--force", "x", "y"},
       "qpack: hlp build: unknown option '--force' (try 'qpack help hlp build')"},
      {{"hlp", "dump", "a", "b"},
       "qpack: hlp dump: unexpected operand 'b' (try 'qpack help hlp dump')"},
      // bin printed its usage as two lines without the program's name.
      {{"bin"},
       "qpack: bin: expected build, list, verify, check or extract (try 'qpack help bin')"},
      {{"bin", "frobnicate"},
       "qpack: bin: unknown command 'frobnicate': expected build, list, verify, check or extract "
       "(try 'qpack help bin')"},
      {{"bin", "build", "m"}, "qpack: bin build: missing OUT.BIN (try 'qpack help bin build')"},
      {{"bin", "build", "--level"},
       "qpack: bin build: --level needs a value (store|fast|normal|best) (try 'qpack help "
       "bin build')"},
      {{"bin", "build", "m", "o", "--level", "max"},
       "qpack: bin build: unknown level 'max' (store, fast, normal or best) (try 'qpack help "
       "bin build')"},
      {{"bin", "list", "a", "b"},
       "qpack: bin list: unexpected operand 'b' (try 'qpack help bin list')"},
      {{"bin", "extract", "p.bin"},
       "qpack: bin extract: missing DIR (try 'qpack help bin extract')"},
      {{"doc", "build", "only-one"}, "qpack: doc build: missing OUT (try 'qpack help doc build')"},
      {{"doc"}, "qpack: doc: expected build (try 'qpack help doc')"},
      {{"a", "w.rar"}, "qpack: a: missing FILE|DIR (try 'qpack help a')"},
      {{"a", "--solid=yes", "w.rar", "x"}, "qpack: a: --solid takes no value (try 'qpack help a')"},
      {{"a", "--level", "fast", "--level", "best", "w.rar", "x"},
       "qpack: a: --level is given twice (try 'qpack help a')"},
      {{"l"}, "qpack: l: missing ARCHIVE (try 'qpack help l')"},
      {{"x", "a.rar"}, "qpack: x: missing DESTDIR (try 'qpack help x')"},
      {{"t", "a.rar", "--mask"}, "qpack: t: unknown option '--mask' (try 'qpack help t')"},
      {{"sfx", "--stub"}, "qpack: sfx: --stub needs a value (FILE) (try 'qpack help sfx')"},
      {{"sfx", "a", "b"}, "qpack: sfx: missing OUTPUT (try 'qpack help sfx')"},
      {{"preview", "--html"},
       "qpack: preview: --html needs a value (FILE) (try 'qpack help preview')"},
      {{"preview", "a", "b", "c"},
       "qpack: preview: unexpected operand 'c' (try 'qpack help preview')"},
      // A control byte typed on the command line is shown, not sent to the terminal.
      {{"a", "--\x1b[2J", "w.rar", "x"},
       "qpack: a: unknown option '--\\x1b[2J' (try 'qpack help a')"},
  };
  for (const Case& c : cases) {
    const Result result = Qpack(c.args);
    EXPECT_EQ(result.code, tools::kQpackUsage) << c.line;
    EXPECT_EQ(result.out, "") << c.line;
    EXPECT_EQ(result.err, c.line + "\n");
  }
}

// The directory name includes the process id, so separate runs of the test binary do not share it.
// Any leftover directory with that name is removed before it is created again.
class QpackWordsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qv_words_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "a.txt") << "alpha alpha alpha alpha\n";
    // The manifest names a.txt by its full path, so the build works whatever the current directory
    // is.
    std::ofstream(dir_ / "m.txt") << "group 0 .\n  lead A.TXT\n  file A.TXT "
                                  << (dir_ / "a.txt").string() << "\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string At(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// --level fast comes after IN and OUT. "--level=store" passes the value in the same word, and
// --solid takes none; the listing confirms it with "(solid)".
TEST_F(QpackWordsTest, OptionsMayFollowTheOperands) {
  const Result built = Qpack({"bin", "build", At("m.txt"), At("p.BIN"), "--level", "fast"});
  EXPECT_EQ(built.code, 0) << built.err;
  EXPECT_EQ(Qpack({"bin", "verify", At("p.BIN")}).code, 0);
  const Result packed = Qpack({"a", At("w.rar"), At("a.txt"), "--level=store", "--solid"});
  EXPECT_EQ(packed.code, 0) << packed.err;
  EXPECT_NE(packed.out.find("(solid)"), std::string::npos) << packed.out;
}

TEST_F(QpackWordsTest, DoubleDashEndsTheOptions) {
  // A file whose name starts with a dash, so it can only be reached after "--".
  fs::copy_file(dir_ / "a.txt", dir_ / "-a.txt");
  const fs::path here = fs::current_path();
  // The names are given relative to dir_ so they appear in the output as typed. The old directory
  // is restored right after the run so that later tests are not affected.
  fs::current_path(dir_);
  const Result packed = Qpack({"a", "--", "w.rar", "-a.txt"});
  fs::current_path(here);
  EXPECT_EQ(packed.code, 0) << packed.err;
  EXPECT_NE(packed.out.find("-a.txt"), std::string::npos) << packed.out;
  // After "--", "--help" is the name of an archive, which does not exist, so the run fails instead
  // of printing help or a usage error.
  EXPECT_EQ(Qpack({"l", "--", "--help"}).code, tools::kQpackFailed);  // a file, not help
}

TEST_F(QpackWordsTest, DashWritesTheOneOutputFileToStandardOutput) {
  // A build into a real file gives the reference bytes that the build to "-" must match exactly.
  ASSERT_EQ(Qpack({"bin", "build", At("m.txt"), At("p.BIN")}).code, 0);
  const Result to_stdout = Qpack({"bin", "build", At("m.txt"), "-"});
  EXPECT_EQ(to_stdout.code, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, tools_test::ReadFile(dir_ / "p.BIN"));

  // Scrambling through standard output twice, with a file in between, must give the original text.
  // Afterwards no file named "-" may exist.
  const Result scrambled = Qpack({"scramble", At("a.txt"), "-"});
  EXPECT_EQ(scrambled.code, 0) << scrambled.err;
  std::ofstream(dir_ / "s.bin", std::ios::binary) << scrambled.out;
  const Result back = Qpack({"scramble", At("s.bin"), "-"});
  EXPECT_EQ(back.out, tools_test::ReadFile(dir_ / "a.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "-"));

  // A failed command writes nothing to standard output.
  const Result failed = Qpack({"scramble", At("none.txt"), "-"});
  EXPECT_EQ(failed.code, tools::kQpackFailed);
  EXPECT_EQ(failed.out, "");
}

}  // namespace
