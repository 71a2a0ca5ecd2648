#pragma once
// Number and text helpers over short strings: padding, decimal and hexadecimal forms, reading a
// number out of a text, and splitting file names into directory, base name and extension.
// Results longer than 255 characters are cut to 255 (see ShortString).

#include <cstdint>
#include <string_view>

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

// A file name split into its three parts; the views point into the name. Every file name of the
// installer splits here: ":", "\" and "/" end the directory part (a drive, and both DOS
// separators; archive entry names hold "\" only, platform/dos_path.h), and only the last "." of
// the final component starts the extension.
struct SplitName {
  std::string_view directory;  // up to and including the last ":", "\" or "/"; may be empty
  std::string_view name;       // between directory and extension
  std::string_view extension;  // from the last "." behind the directory, "." included; may be empty
};
SplitName SplitFileName(std::string_view path);

// Where a file name splits, positions counted from 1 (SplitFileName's parts as positions).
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
