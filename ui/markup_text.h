#pragma once
// Markup text: every text the installer shows carries its layout and colour as single control
// bytes (os/markup_bytes.h), and one renderer lays such a text into the current window at its
// text cursor. A character is shown in attribute A(state) of the window's colour scheme, state
// being the colour bits the toggles have set.
//
// Characters are collected into runs, and each run is written with one video call. State and
// alignment go back to 0 and left only when a run holding characters is written. Text that
// does not fit wraps at the right edge and scrolls at the bottom, except in windows one row
// high, where the rest is cut.

#include <cstdint>
#include <string_view>

#include "os/markup_bytes.h"
#include "os/short_string.h"
#include "os/text_measures.h"

namespace ui {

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
// The number of bytes before the NUL (markup bytes included): how much of a NUL-terminated text
// to hand to WriteText.
int32_t TextLength(const char* text);
// The number of cells text takes when it is written on one row: its bytes but the markup bytes.
using os::TextCells;

}  // namespace ui
