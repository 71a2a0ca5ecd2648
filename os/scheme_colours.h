#pragma once
// The nine colour schemes as a run starts with them, and what their attributes show. Each row
// holds the fill character of windows and eight PC text attributes A0 to A7, one per markup
// state (bits 0-3 foreground, 4-6 background, 7 blink or bright background). The user
// interface draws with a live copy of this table (ui/colour_schemes.h); the control-file check
// (tools/hlp/) reads it to tell which markup leaves a text unseen.

#include <array>
#include <cstdint>

namespace os {

inline constexpr int kSchemeCount = 9;
inline constexpr int kSchemeAttributes = 8;

struct ColourScheme {
  uint8_t fill = 0x20;
  std::array<uint8_t, kSchemeAttributes> attr{};
};

using ColourSchemeTable = std::array<ColourScheme, kSchemeCount>;

// Scheme numbers with a fixed use.
inline constexpr uint8_t kSchemeStatusLine = 1;
inline constexpr uint8_t kSchemeBody = 2;
inline constexpr uint8_t kSchemeQuestion = 3;   // questions and warnings
inline constexpr uint8_t kSchemeNotice = 4;     // notices and help
inline constexpr uint8_t kSchemeButtons = 5;    // read by the button row only
inline constexpr uint8_t kSchemeInputLine = 6;  // read by the input line only
inline constexpr uint8_t kSchemeTitle = 7;
inline constexpr uint8_t kSchemeError = 8;

inline constexpr ColourSchemeTable kStartColourSchemes = {{
    {0xB2, {0x78, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // 0: not used by the program
    {0x20, {0x70, 0x74, 0x71, 0x73, 0xFF, 0xFF, 0xFF, 0xFF}},  // 1: status line
    {0x20, {0x1F, 0x1E, 0x17, 0x71, 0x1B, 0x74, 0x1A, 0x1C}},  // 2: body window
    {0x20, {0x70, 0x74, 0x71, 0x1F, 0x71, 0x74, 0xFF, 0xFF}},  // 3: questions, warnings
    {0x20, {0x30, 0x3E, 0x37, 0x1E, 0x3F, 0x74, 0x31, 0x3B}},  // 4: help, notices
    {0x20, {0x20, 0x21, 0x2F, 0x2E, 0xFF, 0x74, 0xFF, 0xFF}},  // 5: buttons
    {0xB0, {0x3F, 0x2E, 0x1E, 0x1A, 0x17, 0x74, 0xFF, 0xFF}},  // 6: input line
    {0x20, {0x30, 0x3F, 0x31, 0x1E, 0x3E, 0x74, 0x31, 0x3B}},  // 7: title banner, forms
    {0x20, {0x4E, 0x4F, 0x47, 0x43, 0x4F, 0x74, 0xFF, 0xFF}},  // 8: error boxes
}};

inline constexpr uint8_t kForegroundMask = 0x0F;
inline constexpr int kBackgroundShift = 4;

// True when a character drawn with attribute cannot be seen: its foreground is its background
// (bit 7 taken as the bright background, as the terminal shows it).
constexpr bool HidesCharacters(uint8_t attribute) {
  return (attribute & kForegroundMask) == (attribute >> kBackgroundShift);
}

}  // namespace os
