#pragma once
// Code page 437, the character set of every screen text, file name and control file: one table
// from its 256 characters to Unicode (the glyphs of 0x00-0x1F and 0x7F included, 0x00 drawn as
// a blank) and the reverse lookup for typed characters and UTF-8 sources.

#include <cstdint>

namespace platform {

// The Unicode character shown for a code-page byte.
char32_t Cp437ToUnicode(uint8_t byte);

// The code-page byte for a Unicode character, or -1 when the code page has none. Printable
// ASCII maps to itself; U+0000 maps to 0x00.
int Cp437FromUnicode(char32_t character);

}  // namespace platform
