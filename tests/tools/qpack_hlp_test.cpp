/*
 * Exercises qpack's file commands end to end: scramble, hlp build, dump and sections, the one-line
 * failures, --version, and the conversion between a control file and its editable source. Every
 * test calls QpackMain in the same process with string streams, so exit code, standard output and
 * standard error are compared exactly. File tests work in a fresh mkdtemp directory and read each
 * output back as raw bytes.
 */
#include "tools/hlp/control_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "decode/scrambler.h"
#include "platform/project_version.h"
#include "tools/qpack/command_table.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int code;
  std::string out;
  std::string err;
};

// Runs qpack in this process with the words after the program's name, and keeps the code and both
// streams as text.
Result Qpack(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = tools::QpackMain(args, out, err);
  return {code, out.str(), err.str()};
}

// One line on standard error, starting with "qpack: " and holding what it must.
void ExpectOneErrorLine(const Result& result, const std::string& needle) {
  EXPECT_EQ(result.code, tools::kQpackFailed);
  EXPECT_EQ(result.err.rfind("qpack: ", 0), 0u) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  EXPECT_NE(result.err.find(needle), std::string::npos) << result.err;
}

// Each test gets its own directory from mkdtemp. A failed ASSERT in SetUp stops the test before it
// touches any path.
class QpackFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_qpack_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    // Written in binary mode so that no byte is translated on its way to the file.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

// A control-file source with box drawing, the markup glyphs (♥ centre, ↕ right, ♀ left,
// ⌂ and φ colour toggles), a hard blank (÷), a TAB and a last line without line end.
const std::string kSource =
    "2.11-00-INST\n"
    "{Logo} 10 5 (♥Quorvane ~Install~)\n"
    "┌──────┐ ╔═╗ ░▒▓█ ↕right ♀left ⌂x⌂ φy φ\n"
    "{Help}\tÄrger ÷ ß\n"
    "last";

// Scrambling is its own inverse: once changes the bytes but not the length, and twice restores
// them. The second run reads and writes the same path.
TEST_F(QpackFilesTest, ScrambleTwiceGivesTheOriginal) {
  std::string original;
  // 31 is odd, so every 256 consecutive i give every byte value once; for example, i = 9 gives 279
  // % 256 = 23. The 3000 bytes therefore cover all values.
  for (int i = 0; i < 3000; ++i)
    original += static_cast<char>(i * 31 % 256);
  Write("plain.bin", original);
  ASSERT_EQ(Qpack({"scramble", Path("plain.bin"), Path("once.bin")}).code, 0);
  EXPECT_NE(Read("once.bin"), original);
  EXPECT_EQ(Read("once.bin").size(), original.size());
  ASSERT_EQ(Qpack({"scramble", Path("once.bin"), Path("once.bin")}).code, 0);  // in place
  EXPECT_EQ(Read("once.bin"), original);
}

TEST_F(QpackFilesTest, HlpBuildThenDumpGivesTheSourceBack) {
  // kSource does not pass the full check, so --no-check lets the build go ahead.
  Write("install.txt", kSource);  // a fragment: built without the check
  const Result build =
      Qpack({"hlp", "build", "--no-check", Path("install.txt"), Path("INSTALL.HLP")});
  ASSERT_EQ(build.code, 0) << build.err;
  EXPECT_EQ(build.err, "");

  // The file is scrambled code page 437 with CR LF lines.
  std::string bytes = Read("INSTALL.HLP");
  // Seeding and then applying the scrambler over the whole file undoes it, just as the scramble
  // command run twice does in the test above.
  decode::ScramblerSeed();
  decode::ScramblerApply(reinterpret_cast<uint8_t*>(bytes.data()),
                         static_cast<int32_t>(bytes.size()));
  // 14 bytes: the 12 characters of the first line followed by CR LF, which replaces the source's
  // LF.
  EXPECT_EQ(bytes.substr(0, 14), "2.11-00-INST\r\n");
  EXPECT_NE(bytes.find("(\x03Quorvane ~Install~)\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xC9\xCD\xBB \xB0\xB1\xB2\xDB"),
            std::string::npos);
  // Each markup glyph and the colour toggles become one code page 437 byte, and the blanks between
  // them are kept.
  EXPECT_NE(bytes.find("\x12right \x0Cleft \x7Fx\x7F \xEDy \xED\r\n"), std::string::npos);
  // The TAB and the hard blank stay where they were. "last" has no CR LF after it because the
  // source line had no line end.
  EXPECT_NE(bytes.find("{Help}\t\x8Erger \xF6 \xE1\r\nlast"), std::string::npos);

  const Result dump = Qpack({"hlp", "dump", Path("INSTALL.HLP")});
  ASSERT_EQ(dump.code, 0) << dump.err;
  // Dumping gives back the exact UTF-8 source with LF lines, including the missing final line end.
  EXPECT_EQ(dump.out, kSource);
}

// Each offset is the header's byte position in the built file. The first line "2.11-00-INST\r\n"
// takes 14 bytes, so Logo is at 14. "{Logo} 1\r\n" is 10 bytes, giving 24. "{ButDef} (x)\r\n" is
// 14, giving 38. "{ no}" is 5, giving 43. "{Help}\r\n" is 8, giving 51. "{}" and the unclosed "{
// {" are not listed. The lower-case "logo" is marked as hidden by "Logo", so names are matched
// without regard to case.
TEST_F(QpackFilesTest, HlpSectionsListsHeadersInFileOrder) {
  Write("install.txt",
        "2.11-00-INST\r\n{Logo} 1\r\n{ButDef} (x)\r\n{ no}{Help}\r\n{logo} again\r\n{}{ {\r\n");
  ASSERT_EQ(Qpack({"hlp", "build", "--no-check", Path("install.txt"), Path("I.HLP")}).code, 0);
  const Result sections = Qpack({"hlp", "sections", Path("I.HLP")});
  ASSERT_EQ(sections.code, 0) << sections.err;
  EXPECT_EQ(sections.out,
            "      14  Logo\n"
            "      24  ButDef\n"
            "      38   no\n"
            "      43  Help\n"
            "      51  logo  (hidden by the one at 14)\n");
}

// Every failure must exit with kQpackFailed and print one "qpack: " line that names the file and,
// where the source is at fault, the line and column.
TEST_F(QpackFilesTest, FailuresGiveExitOneAndOneClearLine) {
  ExpectOneErrorLine(Qpack({"hlp", "build", Path("missing.txt"), Path("X.HLP")}), "missing.txt");
  ExpectOneErrorLine(Qpack({"scramble", Path("missing.bin"), Path("out.bin")}), "missing.bin");
  ExpectOneErrorLine(Qpack({"hlp", "dump", Path("missing.hlp")}), "missing.hlp");

  // The first line has a trailing blank, so it does not match exactly.
  Write("wrong.txt", "2.11-00-INST \nrest\n");
  ExpectOneErrorLine(Qpack({"hlp", "build", Path("wrong.txt"), Path("X.HLP")}),
                     "wrong.txt:1: the first line must read exactly \"2.11-00-INST\"");
  Write("empty.txt", "");
  ExpectOneErrorLine(Qpack({"hlp", "build", Path("empty.txt"), Path("X.HLP")}), ":1: ");

  Write("euro.txt", "2.11-00-INST\n{Logo}\nprice: 5 €\n");
  // Columns count characters, not bytes: in "price: 5 €" the euro sign is the 10th character.
  ExpectOneErrorLine(Qpack({"hlp", "build", Path("euro.txt"), Path("X.HLP")}),
                     "euro.txt:3:10: character U+20AC '€' has no code page 437 equivalent");
  Write("bad.txt", "2.11-00-INST\nab\xFF\n");
  ExpectOneErrorLine(Qpack({"hlp", "build", Path("bad.txt"), Path("X.HLP")}),
                     "bad.txt:2:3: malformed UTF-8");
  // None of the failed builds left X.HLP behind.
  EXPECT_FALSE(fs::exists(Path("X.HLP")));  // nothing written on failure

  // The file holds plain text, so sections refuses it as not scrambled.
  Write("plain.hlp", "2.11-00-INST\r\n{Logo}\r\n");  // never scrambled
  ExpectOneErrorLine(Qpack({"hlp", "sections", Path("plain.hlp")}), "not scrambled");
  // The output's directory does not exist, so the write fails after the input was read.
  ExpectOneErrorLine(Qpack({"scramble", Path("plain.hlp"), Path("no/such/dir/out")}),
                     "cannot write");
}

// --version prints one line to standard output naming the release, and the overview help mentions
// the option.
TEST(QpackCommandLineTest, VersionNamesTheRelease) {
  const Result version = Qpack({"--version"});
  EXPECT_EQ(version.code, tools::kQpackOk);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out,
            "qpack (Quorvane Install) " + std::string(platform::kProjectVersion) + "\n");
  EXPECT_NE(Qpack({"--help"}).out.find("qpack --version"), std::string::npos);
}

// The control file's second line holds all 256 byte values, followed by lone CRs and LFs.
// Converting it to source and back must reproduce it exactly, so no byte or line ending may be
// lost in the source form.
TEST(HlpConversionTest, DumpThenBuildKeepsEveryByte) {
  // Any control file, lone CR and LF included, comes back byte for byte through its dump.
  std::string control = "2.11-00-INST\r\n";
  for (int b = 0; b < 256; ++b)
    control += static_cast<char>(b);
  control += "\r\rx\n\n\r\n";
  std::string back;
  std::string error;
  ASSERT_TRUE(tools::HlpSourceToControl(tools::ControlToHlpSource(control), back, error)) << error;
  EXPECT_EQ(back, control);
}

}  // namespace
