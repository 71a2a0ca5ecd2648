#pragma once
// The message box: a framed, shadowed window sized to its text and centred on the 80 x 25
// screen, with an optional row of buttons. Without buttons it is a notice that closes itself
// after a display time, or (time 0 or less) a box that stays open as the current window until
// its caller closes it with CloseWindow.
//
// While a box is open the help hook holds NoHelp and HelpActive is 0; both come back when
// MessageBox returns.

#include <array>
#include <cstdint>

#include "os/short_string.h"
#include "os/text_measures.h"
#include "ui/buttons.h"
#include "ui/key_codes.h"

namespace ui {

// The room of the texts and the box's bounds (os/text_measures.h).
using os::kBoxFrameAndShadow;
using os::kHelpTitleLength;
using os::kMaxBoxHeight;
using os::kMaxBoxWidth;
using os::kUiTextBytes;
using os::kUiTextCharacters;

// Texts the user interface holds; the control file may replace them.
struct UiTextsState {
  std::array<char, kUiTextBytes> abort_question{};  // asked on Ctrl+C / Ctrl+Break
  std::array<char, kUiTextBytes> no_help_text{};    // shown by NoHelp
  os::ShortString help_title;                       // title of help boxes, at most 20 bytes
};

UiTextsState& UiTexts();
// The built-in texts back. For tests.
void ResetUiTexts();
// Stores text into a NUL-terminated destination of 80 bytes, cut at 80.
void SetUiText(std::array<char, kUiTextBytes>& destination, const char* text);

// The box's size for a text and a button set (nullptr: none), before placing it.
using os::BoxSize;
BoxSize MeasureMessageBox(const char* text, const ButtonSet* buttons);

// Shows a box in colour scheme `scheme` with an optional title (empty: none) and a
// NUL-terminated text with markup. With buttons: waits for a choice and returns its index
// (default_value is the button selected at first), or -1 for Esc. Without buttons:
// default_value is a display time in ms; above 0 the box shows that long, closes and swallows
// the keys typed meanwhile; otherwise it stays open. Returns 0 without buttons.
int16_t MessageBox(uint8_t scheme, const os::ShortString& title, const char* text,
                   const ButtonSet* buttons, int16_t default_value);
inline int16_t MessageBox(uint8_t scheme, const os::ShortString& title, const char* text,
                          const ButtonSet& buttons, int16_t default_value) {
  return MessageBox(scheme, title, text, &buttons, default_value);
}

// The user interface's own help: a box saying that no help is available.
void NoHelp(KeyCode key);

}  // namespace ui
