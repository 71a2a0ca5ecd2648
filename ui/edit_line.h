#pragma once
// The input line: one line of text edited inside the current window, in a field that may be
// narrower than the text (it scrolls sideways; arrow markers show text beyond its edges). The
// caller's text is a proposal: a typed character as the first key replaces it, any other first
// key keeps it. Filters restrict what may be typed.

#include <cstdint>

#include "os/short_string.h"

namespace ui {

// EditOptions bits.
inline constexpr uint8_t kEditUpperCase = 0x01;    // a to z stored as A to Z
inline constexpr uint8_t kEditPath = 0x02;         // on leaving, end a non-empty text with '\'
inline constexpr uint8_t kEditDigits = 0x04;       // only 0 to 9
inline constexpr uint8_t kEditNumberDots = 0x08;   // only . / 0-9 :
inline constexpr uint8_t kEditWildcards = 0x10;    // as 0x08, and * and ?
inline constexpr uint8_t kEditDigitsColon = 0x20;  // only 0-9 and :

// Field glyphs.
inline constexpr uint8_t kFieldEmpty = 0xB0;
inline constexpr uint8_t kMarkerLeft = 0x11;
inline constexpr uint8_t kMarkerRight = 0x10;

// Cursor shapes of the two typing modes.
inline constexpr uint8_t kInsertCursorFirst = 12;
inline constexpr uint8_t kOverwriteCursorFirst = 1;
inline constexpr uint8_t kCursorLast = 15;

struct EditLineState {
  bool insert_mode = true;  // flipped by Insert; kept from one EditLine to the next
};

EditLineState& EditLineSettings();
void ResetEditLine();  // insert mode on again. For tests.

// The size argument: low byte the maximum length (at most 255), high byte the visible width
// (0: the maximum length).
constexpr uint16_t EditSize(uint8_t max_length, uint8_t visible_width) {
  return static_cast<uint16_t>(visible_width << 8 | max_length);
}

// True when the options' filter lets the character be typed.
bool EditFilterAccepts(uint8_t options, uint8_t character);

// Edits text in the field at offset (column, row) of the current window, which becomes the
// window's text cursor. Enter leaves with the text; Esc puts the initial text back and leaves
// when nothing changed since the start or the last Esc. Returns the text (with the path rule
// applied). REQUIRES: a current window.
os::ShortString EditLine(int16_t column, int16_t row, const os::ShortString& text, uint16_t size,
                         uint8_t options);

}  // namespace ui
