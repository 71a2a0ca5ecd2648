/*
 * Checks the UTF-8 decoder and the code page 437 converter. NextUtf8 must return the code point
 * and move position past the bytes it used. On malformed input it returns kInvalidCodePoint and
 * moves exactly one byte, so decoding carries on at the next byte. Utf8ToCp437 must turn each
 * character into one byte, write '?' for whatever has no code page byte, and return false when it
 * did so.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Test, DecodesWellFormedAndRefusesMalformedSequences) {
  struct Case {
    std::string text;
    char32_t expected;
    std::size_t length;  // bytes consumed
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\x84", U'\u00C4', 2},
      {"\xE2\x94\x8C", U'\u250C', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC0\x80", platform::kInvalidCodePoint, 1},          // overlong
      {"\xED\xA0\x80", platform::kInvalidCodePoint, 1},      // surrogate
      {"\xE2\x94", platform::kInvalidCodePoint, 1},          // cut short
      {"\xF4\x90\x80\x80", platform::kInvalidCodePoint, 1},  // above U+10FFFF
      {"\x80", platform::kInvalidCodePoint, 1},              // a continuation byte alone
      {"\xC3"
       "A",
       platform::kInvalidCodePoint, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    std::size_t position = 0;
    EXPECT_EQ(platform::NextUtf8(c.text, position), c.expected);
    EXPECT_EQ(position, c.length);
  }
}

TEST(Utf8Test, ToCodePage437ReplacesWhatTheCodePageLacks) {
  std::string out;
  // Three multi-byte characters become one byte each, and the ASCII tail passes unchanged.
  EXPECT_TRUE(platform::Utf8ToCp437("\xE2\x94\x8C\xE2\x94\x80\xC3\x84 ok", out));
  EXPECT_EQ(out, "\xDA\xC4\x8E ok");
  EXPECT_FALSE(platform::Utf8ToCp437("5 \xE2\x82\xAC \xFF", out));
  EXPECT_EQ(out, "5 ? ?");
}

}  // namespace
