/*
 * Tests for loading the scrambled control file and for the rules that split its text into lines.
 * LoadControlFileTest writes each text scrambled into a fresh directory under an upper-case name,
 * then loads it through the lower-case name; the tests expect the load to succeed all the same.
 * The line-rule tests first make a plain text the loaded control file with UseControlText, then
 * call LineLength, LineEndLength, ReadControlLine and ReadBufferLine on it. StripMarkup is checked
 * on plain strings.
 */
#include "control/control_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "control_test_util.h"

namespace {

using control::ControlLoadResult;
using control_test::UseControlText;

class LoadControlFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array; the ASSERT
    // stops the test if no directory could be made.
    char pattern[] = "/tmp/qv_control_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  ControlLoadResult Load(const std::string& plain) {
    control_test::WriteScrambled(dir_ + "/QINSTALL.HLP", plain);
    return control::LoadControlFile(dir_ + "/qinstall.hlp");
  }
  std::string dir_;
};

TEST_F(LoadControlFileTest, VersionLineDecides) {
  struct Case {
    std::string text;
    ControlLoadResult expected;
  };
  // 300 bytes after the version text make the first line longer than the 255-byte read window, so
  // the version line no longer matches.
  const std::string long_line(300, 'x');
  // The version line must match exactly, letter case included and with no trailing blank. It may
  // end in CR LF, a lone CR or the end of the file.
  const Case cases[] = {
      {"2.11-00-INST\r\n{Logo} 1", ControlLoadResult::kLoaded},
      {"2.11-00-INST\r{Logo} 1", ControlLoadResult::kLoaded},
      {"2.11-00-INST", ControlLoadResult::kLoaded},
      {"2.11-00-inst\r\n", ControlLoadResult::kWrongVersion},
      {"2.11-00-INST \r\n", ControlLoadResult::kWrongVersion},
      {"2.11-00-INS\r\n", ControlLoadResult::kWrongVersion},
      {"2.11-00-INST" + long_line + "\r\n", ControlLoadResult::kWrongVersion},
      {"", ControlLoadResult::kCannotRead},  // an empty file holds no control file
  };
  for (const Case& c : cases) {
    // Only the first 20 characters go into the trace, which keeps the long-line case readable.
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 20)));
    EXPECT_EQ(Load(c.text), c.expected);
    if (c.expected == ControlLoadResult::kLoaded) {
      // The loaded size is the whole file, including the lines after the version line.
      EXPECT_EQ(control::Control().file.size, static_cast<int32_t>(c.text.size()));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(control::Control().file.data), c.text.size()),
                c.text);  // descrambled, whole extent
    } else {
      // On any failed load the test expects no data to be kept.
      EXPECT_EQ(control::Control().file.data, nullptr);
    }
  }
  // A name with no file behind it gives kCannotRead, the same result as an empty file.
  EXPECT_EQ(control::LoadControlFile(dir_ + "/MISSING.HLP"), ControlLoadResult::kCannotRead);
}

TEST(LineRulesTest, LineLengthLooksForCrBeforeLf) {
  const auto* text = reinterpret_cast<const uint8_t*>("ab\ncd\r\nef");
  // In "ab\ncd\r\nef" the CR sits at index 5, so a 9-byte window gives 5. A 4-byte window holds no
  // CR, so the LF at index 2 ends the line. A 2-byte window has no line end at all and returns the
  // whole window.
  EXPECT_EQ(control::LineLength(text, 9), 5);  // the CR wins over the earlier lone LF
  EXPECT_EQ(control::LineLength(text, 4), 2);  // no CR inside the window: the LF
  EXPECT_EQ(control::LineLength(text, 2), 2);
  EXPECT_EQ(control::LineLength(text, 0), 0);
  // From text+3, position 2 is index 5, where CR LF starts. A count of 6 covers both bytes; a
  // count of 3 covers only the CR.
  EXPECT_EQ(control::LineEndLength(text + 3, 2, 6), 2);
  EXPECT_EQ(control::LineEndLength(text + 3, 2, 3), 1);  // only the CR is inside the count
  EXPECT_EQ(control::LineEndLength(text, 2, 9), 1);
  EXPECT_EQ(control::LineEndLength(text, 9, 9), 0);
  const auto* lf_cr = reinterpret_cast<const uint8_t*>("a\n\r");
  EXPECT_EQ(control::LineEndLength(lf_cr, 1, 3), 1);  // LF then CR is two line ends
}

TEST(LineRulesTest, ReadControlLineTrimsAndAdvances) {
  UseControlText("ABCDEFGHI ; \r\nnext\rlone\nlast");
  int32_t offset = 0;
  EXPECT_EQ(control::ReadControlLine(offset), "ABCDEFGHI");
  // Offset 14 is 9 letters, blank, semicolon, blank and CR LF; the blanks and the semicolon are
  // trimmed from the returned line.
  EXPECT_EQ(offset, 14);
  EXPECT_EQ(control::ReadControlLine(offset), "next");
  EXPECT_EQ(control::ReadControlLine(offset), "lone");
  EXPECT_EQ(control::ReadControlLine(offset), "last");  // up to the end, no line end
  // Offset 28 is 14 + "next\r" (5) + "lone\n" (5) + "last" (4). A further read returns empty and
  // leaves the offset where it is.
  EXPECT_EQ(offset, 28);
  EXPECT_EQ(control::ReadControlLine(offset), "");
  EXPECT_EQ(offset, 28);
}

TEST(LineRulesTest, NineLettersBlankSemicolonCrLfAdvancesBy13) {
  UseControlText("ABCDEFGHI ;\r\n");
  int32_t offset = 0;
  EXPECT_EQ(control::ReadControlLine(offset), "ABCDEFGHI");
  EXPECT_EQ(offset, 13);
}

TEST(LineRulesTest, LongLineComesInTwoPieces) {
  const std::string line(255, 'a');
  UseControlText(line + std::string(45, 'b') + "\r\nz");
  int32_t offset = 0;
  EXPECT_EQ(control::ReadControlLine(offset), line);
  // The first read stops at the window's 255 bytes without skipping the rest of the line. The
  // second read takes 45 bytes plus CR LF, so the offset reaches 255 + 47 = 302.
  EXPECT_EQ(offset, 255);
  EXPECT_EQ(control::ReadControlLine(offset), std::string(45, 'b'));
  EXPECT_EQ(offset, 302);
  EXPECT_EQ(control::ReadControlLine(offset), "z");
}

// The 255-byte window of a read may end inside a line end, or right in front of it: the line
// end still belongs to its line, and the next read starts on the next line.
TEST(LineRulesTest, ALineEndAtTheWindowsEdgeIsOneLineEnd) {
  struct Case {
    const char* what;
    int line_length;
    std::string line_end;
  };
  const Case cases[] = {
      {"CR inside, LF behind the window", 254, "\r\n"},
      {"CR LF right behind the window", 255, "\r\n"},
      {"lone LF right behind the window", 255, "\n"},
      {"lone CR right behind the window", 255, "\r"},
      {"lone CR as the window's last byte", 254, "\r"},
      {"CR LF well inside the window", 200, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string line(static_cast<std::size_t>(c.line_length), 'a');
    UseControlText(line + c.line_end + "  next\r\n");
    int32_t offset = 0;
    EXPECT_EQ(control::ReadControlLine(offset).str(), line);
    // The offset moves past the whole line end even when it lies beyond the window; for example
    // 255 + 2 = 257.
    EXPECT_EQ(offset, c.line_length + static_cast<int32_t>(c.line_end.size()));
    EXPECT_EQ(control::ReadControlLine(offset).str(), "  next");
    EXPECT_EQ(control::ReadControlLine(offset).str(), "");
  }
  // At the end of the file the line end is taken whole as well.
  const std::string line(255, 'a');
  UseControlText(line + "\r\n");
  int32_t offset = 0;
  EXPECT_EQ(control::ReadControlLine(offset).str(), line);
  EXPECT_EQ(offset, 257);
}

TEST(LineRulesTest, ReadBufferLineNeverGoesBelowZero) {
  const auto* text = reinterpret_cast<const uint8_t*>("abc\r\n");
  int32_t remaining = 4;  // the LF lies outside
  // A count of 4 covers "abc\r", so the CR is consumed and remaining stops at 0 rather than going
  // negative.
  EXPECT_EQ(control::ReadBufferLine(text, remaining), "abc");
  EXPECT_EQ(remaining, 0);
  remaining = 0;
  EXPECT_EQ(control::ReadBufferLine(text, remaining), "");
  EXPECT_EQ(remaining, 0);
}

TEST(StripMarkupTest, RemovesBracesTildesAndColourBytes) {
  // Braces, tildes and the bytes 0x7F and 0xED are removed, while the control byte 0x03 is kept.
  EXPECT_EQ(control::StripMarkup("{word} ~other~"), "word other");
  EXPECT_EQ(control::StripMarkup("a\x7F"
                                 "b\xED"
                                 "c\x03"
                                 "d"),
            "abc\x03"
            "d");
  EXPECT_EQ(control::StripMarkup(""), "");
}

}  // namespace
