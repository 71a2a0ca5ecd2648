#include "platform/code_page_437.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(CodePage437, EveryByteComesBackFromItsGlyph) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it shows as a blank like 0x20, and the reverse lookup of a blank
  // gives 0x20, so it would fail both the round trip and the uniqueness check.
  for (int byte = 1; byte <= 0xFF; ++byte) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_EQ(Cp437FromUnicode(glyph), byte) << "byte 0x" << std::hex << byte;
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph of byte 0x" << std::hex << byte << " repeats";
  }
}

TEST(CodePage437, NoByteIsShownAsAControlCharacter) {
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(byte));
    // A glyph is rejected below U+0020 and from U+007F through U+009F, which covers DEL and both
    // control ranges.
    EXPECT_TRUE(glyph >= 0x20 && !(glyph >= 0x7F && glyph < 0xA0))
        << "byte 0x" << std::hex << byte << " shows U+" << static_cast<uint32_t>(glyph);
  }
}

TEST(CodePage437, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  // Bytes that are control codes in ASCII, 0x01 to 0x1F and 0x7F, map to symbols instead, while
  // 0x00 and 0xFF map to blank-looking glyphs.
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'},
      {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
      {0x81, U'\u00FC'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDF, U'\u2580'},
      {0xE1, U'\u00DF'}, {0xED, U'\u03C6'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(Cp437ToUnicode(c.byte)), static_cast<uint32_t>(c.glyph))
        << "byte 0x" << std::hex << int{c.byte};
  }
}

TEST(CodePage437, ReverseLookupOfCharactersWithoutAByte) {
  // Besides the exact inverse, the lookup accepts a few characters no byte shows, such as NUL and
  // beta, and returns -1 for anything else without a byte, including values beyond Unicode.
  EXPECT_EQ(Cp437FromUnicode(U'\0'), 0x00);
  EXPECT_EQ(Cp437FromUnicode(U' '), 0x20);       // the blank of 0x00 types as a plain blank
  EXPECT_EQ(Cp437FromUnicode(U'\u03B2'), 0xE1);  // Greek beta for the sharp s
  EXPECT_EQ(Cp437FromUnicode(U'\u00C0'), -1);    // A with grave: not in the code page
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), -1);    // euro sign
  EXPECT_EQ(Cp437FromUnicode(U'\x01'), -1);      // a control character is no glyph
  EXPECT_EQ(Cp437FromUnicode(0x10FFFF), -1);
  EXPECT_EQ(Cp437FromUnicode(0xFFFFFFFF), -1);
}

TEST(CodePage437, BytesAsUtf8) {
  // The view is given a length of 6 so that the trailing NUL byte is included; it comes out as a
  // blank.
  EXPECT_EQ(Cp437ToUtf8(std::string_view("\xC9\xCD\xBB A\x00", 6)), "\u2554\u2550\u2557 A ");
  std::string text;
  AppendUtf8(text, U'\U0001F600');
  // A lone surrogate cannot be encoded in UTF-8 and is written as U+FFFD instead.
  AppendUtf8(text, 0xD800);
  EXPECT_EQ(text, "\U0001F600\uFFFD");
}

// Without Unicode: single and double frames take the same line shape, blocks have none of their
// own, and every other byte has a printable ASCII look-alike.
TEST(CodePage437, StandInsWhereUnicodeCannotBeShown) {
  struct Case {
    uint8_t byte;
    LineGlyph glyph;
    char stand_in;  // where glyph is kNone
  };
  const Case cases[] = {
      {0xB3, LineGlyph::kVertical, 0},   {0xBA, LineGlyph::kVertical, 0},
      {0xC9, LineGlyph::kUpperLeft, 0},  {0xDA, LineGlyph::kUpperLeft, 0},
      {0xBE, LineGlyph::kLowerRight, 0}, {0xCE, LineGlyph::kCross, 0},
      {0xB0, LineGlyph::kShade, 0},      {0xDB, LineGlyph::kBlock, 0},
      {0xDF, LineGlyph::kBlock, 0},      {0x00, LineGlyph::kNone, ' '},
      {0x01, LineGlyph::kNone, '@'},     {0x10, LineGlyph::kNone, '>'},
      {'A', LineGlyph::kNone, 'A'},      {0x7F, LineGlyph::kNone, '^'},
      {0x81, LineGlyph::kNone, 'u'},     {0xE1, LineGlyph::kNone, 'B'},
      {0xFE, LineGlyph::kNone, '#'},     {0xFF, LineGlyph::kNone, ' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437LineGlyph(c.byte), c.glyph) << "byte 0x" << std::hex << int{c.byte};
    if (c.glyph == LineGlyph::kNone) {
      EXPECT_EQ(Cp437AsciiStandIn(c.byte), c.stand_in) << "byte 0x" << std::hex << int{c.byte};
    }
  }
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const bool line_range = byte >= 0xB0 && byte <= 0xDF;
    EXPECT_EQ(Cp437LineGlyph(static_cast<uint8_t>(byte)) != LineGlyph::kNone, line_range)
        << "byte 0x" << std::hex << byte;
    const char stand_in = Cp437AsciiStandIn(static_cast<uint8_t>(byte));
    EXPECT_TRUE(stand_in >= 0x20 && stand_in < 0x7F) << "byte 0x" << std::hex << byte;
  }
}

}  // namespace
}  // namespace platform
