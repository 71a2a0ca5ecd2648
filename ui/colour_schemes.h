#pragma once
// The nine colour schemes. Each row holds the fill character of windows and eight PC text
// attributes A0 to A7, one per markup state (bits 0-3 foreground, 4-6 background, 7 blink or
// bright background). Besides text, A0 is the background of plain windows and of cleared and
// scrolled-in cells, A1 the text between ~ marks, A2 the frame and inside of framed windows,
// A3 the colour mixed into highlight bars and A4 the titles of message boxes.
//
// The table is writable (the driver recolours the input line's text before its path form) and
// every drawing operation reads it when it draws.

#include <array>
#include <cstdint>

namespace ui {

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

// The table as it stands at the start of a run.
const ColourSchemeTable& StartColourSchemes();
// The live table.
ColourSchemeTable& ColourSchemes();
// Scheme n of the live table; numbers above 8 are taken modulo the table size.
ColourScheme& Scheme(uint8_t number);
// Puts the start values back. For tests.
void ResetColourSchemes();

}  // namespace ui
