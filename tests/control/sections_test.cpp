#include "control/sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/byte_buffer.h"
#include "control/control_file.h"
#include "control_test_util.h"

namespace {

using control::SectionCursor;
using control_test::UseControlText;

// All tokens from offset 0 to the end of the loaded file.
std::vector<std::string> AllTokens(std::string_view text, int limit = 50) {
  UseControlText(text);
  SectionCursor cursor{0, static_cast<int32_t>(text.size())};
  std::vector<std::string> tokens;
  while (cursor.remaining > 0 && limit-- > 0)
    tokens.push_back(control::NextToken(cursor).str());
  return tokens;
}

using Tokens = std::vector<std::string>;

TEST(NextTokenTest, Rules) {
  struct Case {
    std::string text;
    Tokens expected;
  };
  const Case cases[] = {
      // A number, a round group, a square group holding a round pair, a comment.
      {"  12 (two words) [a (b) c] ; note\r\nX", {"12", "two words", "a (b) c", "X"}},
      {"(open group\r\nnext", {"open group", "next"}},  // ends at the CR
      {"(a^M^J^)b)",
       {"a\r\n\xE9"
        "b"}},                    // carets in a group
      {"^M x^M", {"^M", "x\r"}},  // first byte never translated
      {"a^[b",
       {"a\x1B"
        "b"}},             // ^[ is ESC
      {"a^mb", {"a\rb"}},  // letters in either case
      {"a\xF6"
       "b",
       {"a\xFF"
        "b"}},  // hard blank
      {"\xF6"
       "a",
       {"\xF6"
        "a"}},                                     // not as the first byte
      {"((a)(b))", {"(a)(b)"}},                    // nesting
      {"[x]y] z", {"x", "y]", "z"}},               // a closer starts a token
      {"; only a comment\r\n\r\nA", {"\r", "A"}},  // a CR starts a token
      {"; comment\rB", {"", "B"}},                 // CR without LF: empty token
      {"; runs to the end", {""}},
      {"a\tb\x01"
       "c",
       {"a", "b", "c"}},  // control bytes end tokens
      {"x^", {"x"}},      // caret at the very end
      {"(x", {"x"}},      // group cut by the end
      {"a^ b",
       {"a\xE0"
        "b"}},  // an escaped blank is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(AllTokens(c.text), c.expected);
  }
}

TEST(NextTokenTest, EndOfFileGivesEmptyTokensAndTheCursorStays) {
  UseControlText("a   \t ");
  SectionCursor cursor{0, 6};
  EXPECT_EQ(control::NextToken(cursor), "a");
  EXPECT_EQ(cursor.offset, 6);  // the blanks behind it went with it
  cursor = SectionCursor{1, 5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(control::NextToken(cursor), "");
    EXPECT_EQ(control::NextNumber(cursor), 0);
  }
  EXPECT_EQ(cursor.offset, 1);
  EXPECT_EQ(cursor.remaining, 5);
}

TEST(NextTokenTest, ConsumedBytesMoveOffsetAndRemainingTogether) {
  UseControlText("(ab) cd\r\n\r\n  ef");
  SectionCursor cursor{0, 15};
  control::NextToken(cursor);
  EXPECT_EQ(cursor.offset, 5);
  EXPECT_EQ(cursor.remaining, 10);
  control::NextToken(cursor);
  EXPECT_EQ(cursor.offset, 13);
  EXPECT_EQ(cursor.remaining, 2);
}

TEST(NextTokenTest, LongTokensAreCutAt255AndReadOver) {
  const std::string text = std::string(300, 'q') + " next";
  const Tokens tokens = AllTokens(text);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0], std::string(255, 'q'));
  EXPECT_EQ(tokens[1], "next");
}

TEST(NextNumberTest, Numbers) {
  UseControlText("$1F -5 12a 2147483648 $ffffffff +7 ()");
  SectionCursor cursor{0, 37};
  const int32_t expected[] = {31, -5, 0, 0, -1, 7, 0, 0};
  for (int32_t value : expected)
    EXPECT_EQ(control::NextNumber(cursor), value);
}

int g_missing_calls = 0;
std::string g_missing_name;
void RecordMissing(const os::ShortString& name) {
  ++g_missing_calls;
  g_missing_name = name.str();
}

class FindSectionTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = control::Control().missing_section;
    control::Control().missing_section = RecordMissing;
    g_missing_calls = 0;
  }
  void TearDown() override { control::Control().missing_section = saved_; }
  control::MissingSectionHandler saved_ = nullptr;
};

TEST_F(FindSectionTest, FindsTheFirstHeaderInAnyLetterCase) {
  UseControlText(
      "2.11-00-INST\r\n"
      "{Intro} (see {Logo} below) 7\r\n"
      "{logo}x 10 20\r\n"
      "{IPath }\r\n"
      "{Last} 99");
  SectionCursor logo = control::FindSection("LOGO");
  // The earlier occurrence inside another text wins; the header token takes " below)" with it.
  EXPECT_EQ(control::NextToken(logo), "below)");
  EXPECT_EQ(control::NextNumber(logo), 7);
  SectionCursor last = control::FindSection("last");  // in the file's last line
  EXPECT_EQ(control::NextNumber(last), 99);
  EXPECT_EQ(control::NextToken(last), "");
  EXPECT_EQ(g_missing_calls, 0);
  control::FindSection("IPath");  // a blank before the closing brace is another name
  EXPECT_EQ(g_missing_calls, 1);
  EXPECT_EQ(g_missing_name, "IPath");
}

TEST_F(FindSectionTest, MissingSectionReachesTheHandlerAndReadsRunEmpty) {
  UseControlText("2.11-00-INST\r\n{Logo} 1 2\r\n");
  SectionCursor cursor = control::FindSection("UnpErr");
  EXPECT_EQ(g_missing_calls, 1);
  EXPECT_EQ(g_missing_name, "UnpErr");
  EXPECT_EQ(control::NextToken(cursor), "");
  EXPECT_EQ(control::NextNumber(cursor), 0);
}

TEST_F(FindSectionTest, ReadMessageSectionTakesTitleAndTextWithTheirPlaces) {
  const std::string control =
      "{NoPath} (Warning) ; a comment\r\n (\x03Please enter a path^M^Jfirst) (ignored)";
  UseControlText(control);
  const control::MessageSection message = control::ReadMessageSection("NoPath");
  EXPECT_EQ(message.title.text, "Warning");
  EXPECT_EQ(message.text.text, "\x03Please enter a path\r\nfirst");
  EXPECT_EQ(message.title.offset, static_cast<int32_t>(control.find("(Warning")));
  EXPECT_EQ(message.title.end, static_cast<int32_t>(control.find("; a")));
  EXPECT_EQ(message.text.offset, static_cast<int32_t>(control.find("(\x03")));
  EXPECT_EQ(message.after.offset, static_cast<int32_t>(control.find("(ignored")));
}

TEST(FindSectionDeathTest, DefaultHandlerEndsTheRunWithCodeZero) {
  UseControlText("2.11-00-INST\r\n");
  EXPECT_EXIT(control::FindSection("ButDef"), testing::ExitedWithCode(0), "Controlfile is corrupt");
}

TEST(ByteBufferTest, Searches) {
  const auto* text = reinterpret_cast<const uint8_t*>("xx{LoGo}\x81{logo}");
  EXPECT_EQ(control::FindTextNoCase(text, 15, "{logo}"), 2);
  EXPECT_EQ(control::FindText(text, 15, "{logo}"), 9);
  EXPECT_EQ(control::FindText(text, 14, "{logo}"), -1);  // cut by the length
  EXPECT_EQ(control::FindTextNoCase(text, 15, ""), -1);
  EXPECT_EQ(control::FindTextNoCase(text, 3, "xx{L"), -1);   // longer than the buffer
  EXPECT_EQ(control::FindTextNoCase(text, 15, "\x9A"), -1);  // only ASCII letters fold
  EXPECT_EQ(control::FindTextNoCase(reinterpret_cast<const uint8_t*>("[{"), 2, "{"), 1);
  EXPECT_EQ(control::FindByte(text, 15, 0x81), 8);
  EXPECT_EQ(control::FindByte(text, 8, 0x81), -1);
  EXPECT_EQ(control::FindByte(text, 0, 'x'), -1);
}

TEST(ByteBufferTest, TextHelpers) {
  EXPECT_EQ(control::UpperCopy("ab{z}\x81"
                               "9"),
            "AB{Z}\x81"
            "9");
  char destination[8] = "zzzzzzz";
  control::ToNulText("abc", destination);
  EXPECT_STREQ(destination, "abc");
  EXPECT_EQ(destination[4], 'z');
}

}  // namespace
