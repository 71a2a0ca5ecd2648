#pragma once
// Code page 437, the character set of every screen text, file name and control file: one table
// from its 256 characters to Unicode (the glyphs of 0x00-0x1F and 0x7F included, 0x00 drawn as
// a blank) and the reverse lookup for typed characters and UTF-8 sources; and, for terminals
// that cannot show Unicode, what stands in for each glyph there.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character shown for a code-page byte. 0x00 shows as a blank (U+0020); every other
// byte has a character of its own, so Cp437FromUnicode(Cp437ToUnicode(b)) == b for b in 1..255.
char32_t Cp437ToUnicode(uint8_t byte);

// The code-page byte for a Unicode character, or -1 when the code page has none. Printable
// ASCII maps to itself; U+0000 maps to 0x00.
int Cp437FromUnicode(char32_t character);

// Code-page bytes as the UTF-8 text of their glyphs (0x00 as a blank).
std::string Cp437ToUtf8(std::string_view bytes);
// Appends one character as UTF-8 (a surrogate or a value above U+10FFFF as U+FFFD).
void AppendUtf8(std::string& text, char32_t character);

// Where the locale cannot show Unicode, the frames, shades and blocks take the shapes of a
// terminal's line-drawing set, which has single lines only (double lines become single ones)
// and no blocks; every other glyph becomes a plain ASCII look-alike.
// clang-format off
enum class LineGlyph : uint8_t {
  kNone, kVertical, kHorizontal, kUpperLeft, kUpperRight, kLowerLeft, kLowerRight,
  kLeftTee, kRightTee, kTopTee, kBottomTee, kCross, kShade,
  kBlock,  // full and half blocks: no shape in the set; drawn as a blank in the glyph's colour
};
// clang-format on

// The line-drawing shape of a code-page byte, or kNone when it has none.
LineGlyph Cp437LineGlyph(uint8_t byte);
// The ASCII look-alike of a code-page byte: the byte itself for printable ASCII, a letter, sign
// or '#' (the bytes that have a LineGlyph) for the others.
char Cp437AsciiStandIn(uint8_t byte);

}  // namespace platform
