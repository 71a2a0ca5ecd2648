#pragma once
// Markup text: every text the installer shows carries its layout and colour as single control
// bytes, and one renderer lays such a text into the current window at its text cursor.
//
//   0x7E (~), 0x7F, 0xED  toggle bit 1, 2 or 4 of the markup state; a character is shown in
//                         attribute A(state) of the window's colour scheme
//   0x03, 0x12, 0x0C      end the run; what follows is centred, right- or left-aligned
//   0x0A (LF)             ends the run; one row down (the text area scrolls at its last row)
//   0x0D (CR)             ends the run; back to column 1
//
// Every other byte (0x00, TAB and the other control bytes included) is one character cell.
// Characters are collected into runs, and each run is written with one video call. State and
// alignment go back to 0 and left only when a run holding characters is written. Text that
// does not fit wraps at the right edge and scrolls at the bottom, except in windows one row
// high, where the rest is cut.

#include <cstdint>
#include <string_view>

#include "os/short_string.h"

namespace ui {

inline constexpr uint8_t kMarkupToggle1 = 0x7E;
inline constexpr uint8_t kMarkupToggle2 = 0x7F;
inline constexpr uint8_t kMarkupToggle4 = 0xED;
inline constexpr uint8_t kMarkupCentre = 0x03;
inline constexpr uint8_t kMarkupRight = 0x12;
inline constexpr uint8_t kMarkupLeft = 0x0C;
inline constexpr uint8_t kMarkupLineFeed = 0x0A;
inline constexpr uint8_t kMarkupReturn = 0x0D;

// Renders length bytes of text into the current window at its text cursor, which stays after
// the last written cell. Nothing without a current window.
void WriteText(const char* text, int32_t length);
inline void WriteText(std::string_view text) {
  WriteText(text.data(), static_cast<int32_t>(text.size()));
}
// Sets the text cursor (a negative value keeps that coordinate), then writes the text.
void WriteTextAt(int16_t column, int16_t row, const os::ShortString& text);
// Clears the first row of window number and writes the text from its first cell; the current
// window stays as it was. REQUIRES: at least one open window.
void WriteStatus(uint8_t window_number, const os::ShortString& text);
// The number of bytes before the NUL.
int32_t TextLength(const char* text);
// True for the markup bytes above, which take no cell of the screen.
bool TakesNoCell(uint8_t byte);
// The number of cells text takes when it is written on one row.
int32_t TextCells(std::string_view text);

}  // namespace ui
