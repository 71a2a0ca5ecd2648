/*
 * Checks the text helpers against fixed cases: padding and number formatting into short strings,
 * strict parsing of decimal and $-prefixed hexadecimal text with a fallback value, and splitting
 * DOS and host paths at their last separator and the last dot of the last component. Each table
 * pairs an input with its expected output, and the loops name the failing input.
 */
#include "os/text_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using os::ShortString;

// PadText only lengthens: a width below the text's length returns the text whole, and the result
// is capped at 255 characters, so asking for 300 blanks yields 255.
TEST(TextUtilsTest, PadText) {
  EXPECT_EQ(os::PadText("abcde", '.', 8), "abcde...");
  EXPECT_EQ(os::PadText("abcde", '.', 3), "abcde");  // never shortened
  EXPECT_EQ(os::PadText("abcde", '.', 5), "abcde");
  EXPECT_EQ(os::PadText("", '\xDB', 6), std::string(6, '\xDB'));
  EXPECT_EQ(os::PadText("", ' ', 300).size(), 255u);  // a short string holds 255
}

// The width here is a minimum filled with leading blanks; a longer number, such as 12345 in width
// 2, is never cut.
TEST(TextUtilsTest, IntToDec) {
  EXPECT_EQ(os::IntToDec(-5, 4), "  -5");
  EXPECT_EQ(os::IntToDec(12345, 2), "12345");
  EXPECT_EQ(os::IntToDec(0, 0), "0");
  EXPECT_EQ(os::IntToDec(216, 0), "216");
  EXPECT_EQ(os::IntToDec(INT32_MIN, 0), "-2147483648");
  EXPECT_EQ(os::IntToDec(INT32_MAX, 12), "  2147483647");
}

// Here the width is exact: only the lowest digits are kept, so 0xABCDEF01 in width 3 gives f01 and
// width 0 gives an empty string.
TEST(TextUtilsTest, IntToHex) {
  EXPECT_EQ(os::IntToHex(255, 8), "000000ff");
  EXPECT_EQ(os::IntToHex(255, 1), "f");
  EXPECT_EQ(os::IntToHex(static_cast<uint32_t>(-1), 8), "ffffffff");
  EXPECT_EQ(os::IntToHex(0x12345678, 0), "");
  EXPECT_EQ(os::IntToHex(0xABCDEF01, 3), "f01");
}

TEST(TextUtilsTest, TextToInt) {
  struct Case {
    std::string text;
    int32_t expected;
  };
  constexpr int32_t kDefault = -77;
  // Hexadecimal reads up to 32 significant bits as a bit pattern, so $FFFFFFFF is -1, while
  // decimal must fit a signed 32-bit value; any stray character, including a tab or a trailing
  // blank, yields the default.
  const Case cases[] = {
      {" 42", 42},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"+7", 7},
      {"-5", -5},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"007", 7},
      {"42 ", kDefault},  // a trailing blank
      {"4x", kDefault},
      {"", kDefault},
      {"   ", kDefault},
      {"-", kDefault},
      {"$", kDefault},
      {"-$", kDefault},
      {"2147483648", kDefault},  // above the largest decimal
      {"4294967338", kDefault},  // would wrap around 32 bits to 42
      {"$100000000", kDefault},  // 33 bits
      {"$0000000001", 1},        // leading zeros do not count as bits
      {"12a", kDefault},
      {"\t1", kDefault},  // only blanks are skipped
      {"1 2", kDefault},
      {"+-1", kDefault},
      {"$-1", kDefault},
      {"$G", kDefault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::TextToInt(ShortString(c.text), kDefault), c.expected)
        << "text '" << c.text << "'";
  }
}

TEST(TextUtilsTest, SplitFileNameAtLastSeparatorAndLastDotOfTheLastComponent) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  // Backslash and slash both separate, and a drive colon also ends the directory, as in C:SETUP;
  // the extension runs from the last dot after the last separator, so ARCHIVE.TAR.GZ keeps
  // ARCHIVE.TAR as its name.
  const Case cases[] = {
      {"SETUP.EXE", "", "SETUP", ".EXE"},
      {"C:\\APPS\\SETUP.EXE", "C:\\APPS\\", "SETUP", ".EXE"},
      {"C:SETUP", "C:", "SETUP", ""},
      {"DOCS\\README", "DOCS\\", "README", ""},
      {"A.B\\SETUP", "A.B\\", "SETUP", ""},  // a dot in a directory starts no extension
      {"ARCHIVE.TAR.GZ", "", "ARCHIVE.TAR", ".GZ"},
      {".PROFILE", "", "", ".PROFILE"},
      {"FILE.", "", "FILE", "."},
      {"DIR\\", "DIR\\", "", ""},
      {"", "", "", ""},
      {"A\\..", "A\\", ".", "."},
      {"/opt/q.v/qinstall", "/opt/q.v/", "qinstall", ""},  // host paths split at "/" too
      {"DIR/SUB\\A.B", "DIR/SUB\\", "A", ".B"},
  };
  for (const Case& c : cases) {
    const os::SplitName split = os::SplitFileName(c.path);
    EXPECT_EQ(split.directory, c.directory) << c.path;
    EXPECT_EQ(split.name, c.name) << c.path;
    EXPECT_EQ(split.extension, c.extension) << c.path;
  }
}

TEST(TextUtilsTest, FileNameSplitting) {
  struct Case {
    std::string name;
    std::string stripped;
    std::string base;
  };
  const Case cases[] = {
      {"C:\\APPS\\SETUP.EXE", "C:\\APPS\\SETUP", "SETUP"},
      {"C:\\A.B\\SETUP", "C:\\A.B\\SETUP", "SETUP"},  // a dot in a directory is no extension
      {"FILE.", "FILE", "FILE"},
      {"33025.PAK", "33025", "33025"},
      {".PROFILE", "", ""},
      {"ARCHIVE.TAR.GZ", "ARCHIVE.TAR", "ARCHIVE.TAR"},
      {"C:NAME.TXT", "C:NAME", "NAME"},
      {"C:\\DIR\\", "C:\\DIR\\", ""},
      {"/opt/q.v/qinstall", "/opt/q.v/qinstall", "qinstall"},  // host paths split at "/" too
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(os::StripExtension(ShortString(c.name)), c.stripped);
    EXPECT_EQ(os::BaseName(ShortString(c.name)), c.base);
  }
  // Positions count from one: the last backslash is the 8th character and the dot the 14th;
  // without a dot, as in NAME, the extension starts one past the end, at 5.
  const os::NameSplit split = os::NameBounds("C:\\APPS\\SETUP.EXE");
  EXPECT_EQ(split.directory_end, 8);
  EXPECT_EQ(split.extension_start, 14);
  EXPECT_EQ(os::NameBounds("NAME").extension_start, 5);
}

}  // namespace
