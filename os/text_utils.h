#pragma once
// Number and text helpers over short strings: padding, decimal and hexadecimal forms, reading a
// number out of a text, and splitting file names into directory, base name and extension.
// Results longer than 255 characters are cut to 255 (see ShortString).

#include <cstdint>

#include "os/short_string.h"

namespace os {

// text followed by as many fill characters as bring it to width; a text of width characters or
// more comes back unchanged (never shortened).
ShortString PadText(const ShortString& text, char fill, uint16_t width);

// value in decimal, "-" in front when negative, right-aligned in width characters by leading
// blanks; never shortened, so width 0 gives the bare number.
ShortString IntToDec(int32_t value, int32_t width);

// Exactly digits lower-case hexadecimal digits of value's low 4 x digits bits, most significant
// first, leading zeros kept; 0 digits give the empty text. REQUIRES: 0 <= digits <= 8.
ShortString IntToHex(uint32_t value, int32_t digits);

// The number text spells, or fallback when it spells none. Syntax, over the whole text: leading
// blanks, an optional "+" or "-", then decimal digits (at most 2147483647) or "$" and hexadecimal
// digits in either case (at most 32 bits); nothing may follow. "-" negates in 32-bit two's
// complement, so "$FFFFFFFF" is -1.
int32_t TextToInt(const ShortString& text, int32_t fallback);

// Where a file name splits, positions counted from 1.
struct NameSplit {
  int32_t directory_end;    // position of the last ":", "\" or "/", 0 when there is none
  int32_t extension_start;  // position of the last "." behind directory_end, else length + 1
};
NameSplit NameBounds(const ShortString& name);

// The name without its extension: C:\APPS\SETUP.EXE gives C:\APPS\SETUP, FILE. gives FILE.
ShortString StripExtension(const ShortString& name);

// The name without its directory part and its extension: C:\APPS\SETUP.EXE gives SETUP.
ShortString BaseName(const ShortString& name);

}  // namespace os
