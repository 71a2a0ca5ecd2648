#include "platform/code_page_437.h"

#include <array>
#include <cstddef>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t kCodePageSize = 256;

// What each byte of the code page shows on a PC text screen. The bytes below 0x20 and 0x7F are
// glyphs there, not controls; 0x00 shows as a blank (its entry is the blank so that the table is
// all a renderer needs).
// clang-format off
constexpr std::array<char32_t, kCodePageSize> kToUnicode = {
    // 0x00-0x0F
    U' ', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    // 0x10-0x1F
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 0x20-0x2F
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'',
    U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    // 0x30-0x3F
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',
    U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    // 0x40-0x4F
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G',
    U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    // 0x50-0x5F
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W',
    U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    // 0x60-0x6F
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',
    U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 0x70-0x7F
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',
    U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    // 0x80-0x8F
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90-0x9F
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0-0xAF
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0-0xBF
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0-0xCF
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0-0xDF
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0-0xEF
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0-0xFF
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

struct ReverseEntry {
  char32_t character;
  uint8_t byte;
};

// Characters that people type or write for a code-page glyph whose table entry is a look-alike
// (Greek beta for the sharp s, micro for mu, the ohm and n-ary sum signs).
constexpr std::array<ReverseEntry, 5> kAliases = {{
    {U'\u03B2', 0xE1},
    {U'\u03BC', 0xE6},
    {U'\u2211', 0xE4},
    {U'\u2126', 0xEA},
    {U'\u2205', 0xED},
}};

// Sorted by character for a binary search. The blank of 0x00 is left out (the blank is 0x20);
// U+0000 is added for 0x00 itself.
constexpr std::size_t kReverseSize = kCodePageSize + kAliases.size();

consteval std::array<ReverseEntry, kReverseSize> BuildReverse() {
  std::array<ReverseEntry, kReverseSize> entries{};
  entries[0] = {U'\0', 0x00};
  for (std::size_t byte = 1; byte < kCodePageSize; ++byte) {
    entries[byte] = {kToUnicode[byte], static_cast<uint8_t>(byte)};
  }
  for (std::size_t i = 0; i < kAliases.size(); ++i)
    entries[kCodePageSize + i] = kAliases[i];
  for (std::size_t i = 1; i < entries.size(); ++i) {
    for (std::size_t j = i; j > 0 && entries[j].character < entries[j - 1].character; --j) {
      std::swap(entries[j], entries[j - 1]);
    }
  }
  return entries;
}

constexpr std::array<ReverseEntry, kReverseSize> kFromUnicode = BuildReverse();

consteval bool ReverseIsUnique() {
  for (std::size_t i = 1; i < kFromUnicode.size(); ++i) {
    if (kFromUnicode[i].character == kFromUnicode[i - 1].character) return false;
  }
  return true;
}
static_assert(ReverseIsUnique(), "every character names at most one code-page byte");

// Where the locale cannot show Unicode: a plain ASCII look-alike for every byte ('#' for the
// line-drawing range, whose bytes take their LineGlyph instead).
constexpr char kAsciiStandIns[kCodePageSize + 1] =
    " @@*****ooomfdd*><|!PS_|^v><L-^v"  // 0x00-0x1F
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>"  // 0x80-0xAF
    "################################################"  // 0xB0-0xDF (line drawing)
    "aBGpSsmtPTOdiOen=+><()/=o..Vn2# ";                 // 0xE0-0xFF
static_assert(sizeof kAsciiStandIns == kCodePageSize + 1, "one stand-in per code-page byte");

struct LineDrawing {
  uint8_t byte;
  LineGlyph glyph;
};

// The frames, shades and blocks by their shape in a terminal's line-drawing set.
// clang-format off
constexpr LineDrawing kLineDrawing[] = {
    {0xB3, LineGlyph::kVertical}, {0xBA, LineGlyph::kVertical},
    {0xC4, LineGlyph::kHorizontal}, {0xCD, LineGlyph::kHorizontal},
    {0xDA, LineGlyph::kUpperLeft}, {0xC9, LineGlyph::kUpperLeft}, {0xD5, LineGlyph::kUpperLeft},
    {0xD6, LineGlyph::kUpperLeft},
    {0xBF, LineGlyph::kUpperRight}, {0xBB, LineGlyph::kUpperRight}, {0xB8, LineGlyph::kUpperRight},
    {0xB7, LineGlyph::kUpperRight},
    {0xC0, LineGlyph::kLowerLeft}, {0xC8, LineGlyph::kLowerLeft}, {0xD4, LineGlyph::kLowerLeft},
    {0xD3, LineGlyph::kLowerLeft},
    {0xD9, LineGlyph::kLowerRight}, {0xBC, LineGlyph::kLowerRight}, {0xBE, LineGlyph::kLowerRight},
    {0xBD, LineGlyph::kLowerRight},
    {0xC3, LineGlyph::kLeftTee}, {0xCC, LineGlyph::kLeftTee}, {0xC6, LineGlyph::kLeftTee},
    {0xC7, LineGlyph::kLeftTee},
    {0xB4, LineGlyph::kRightTee}, {0xB9, LineGlyph::kRightTee}, {0xB5, LineGlyph::kRightTee},
    {0xB6, LineGlyph::kRightTee},
    {0xC2, LineGlyph::kTopTee}, {0xCB, LineGlyph::kTopTee}, {0xD1, LineGlyph::kTopTee},
    {0xD2, LineGlyph::kTopTee},
    {0xC1, LineGlyph::kBottomTee}, {0xCA, LineGlyph::kBottomTee}, {0xCF, LineGlyph::kBottomTee},
    {0xD0, LineGlyph::kBottomTee},
    {0xC5, LineGlyph::kCross}, {0xCE, LineGlyph::kCross}, {0xD7, LineGlyph::kCross},
    {0xD8, LineGlyph::kCross},
    {0xB0, LineGlyph::kShade}, {0xB1, LineGlyph::kShade}, {0xB2, LineGlyph::kShade},
    {0xDB, LineGlyph::kBlock}, {0xDC, LineGlyph::kBlock}, {0xDD, LineGlyph::kBlock},
    {0xDE, LineGlyph::kBlock}, {0xDF, LineGlyph::kBlock},
};
// clang-format on

// kLineDrawing by byte, for a lookup per drawn cell.
constexpr std::array<LineGlyph, kCodePageSize> kLineGlyphOf = [] {
  std::array<LineGlyph, kCodePageSize> table{};
  for (const LineDrawing& line : kLineDrawing)
    table[line.byte] = line.glyph;
  return table;
}();

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  return kToUnicode[byte];
}

int Cp437FromUnicode(char32_t character) {
  std::size_t low = 0;
  std::size_t high = kFromUnicode.size();
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (kFromUnicode[middle].character < character) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low < kFromUnicode.size() && kFromUnicode[low].character == character) {
    return kFromUnicode[low].byte;
  }
  return -1;
}

void AppendUtf8(std::string& text, char32_t character) {
  if ((character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) character = 0xFFFD;
  if (character < 0x80) {
    text += static_cast<char>(character);
  } else if (character < 0x800) {
    text += static_cast<char>(0xC0 | (character >> 6));
    text += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    text += static_cast<char>(0xE0 | (character >> 12));
    text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (character >> 18));
    text += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (character & 0x3F));
  }
}

LineGlyph Cp437LineGlyph(uint8_t byte) {
  return kLineGlyphOf[byte];
}

char Cp437AsciiStandIn(uint8_t byte) {
  return kAsciiStandIns[byte];
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 3);
  for (const char byte : bytes)
    AppendUtf8(text, Cp437ToUnicode(static_cast<uint8_t>(byte)));
  return text;
}

}  // namespace platform
