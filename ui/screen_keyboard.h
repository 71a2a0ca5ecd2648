#pragma once
// The lowest layer of the user interface: the whole screen saved and put back as cells, one
// KeyCode per keystroke with the help keys sent to a replaceable help hook, beeps, waits and the
// cursor shape. Everything above draws through the video stand-in and reads keys only through
// ReadKey and KeyWaiting.

#include <cstdint>

#include "ui/key_codes.h"

namespace ui {

// The procedure in the help hook; it gets the help key that was pressed.
using HelpProc = void (*)(KeyCode key);

// The cursor shape as last given to SetCursorShape (also when it hid the cursor).
struct CursorShapeLines {
  uint16_t first = 0;
  uint16_t last = 0;
};

inline constexpr uint8_t kCursorHidden = 255;  // (255, 255) hides the cursor
inline constexpr uint16_t kKeyPollMs = 10;     // pause between two looks at the keyboard
inline constexpr uint16_t kErrorBeepHz = 440;
inline constexpr uint16_t kErrorBeepMs = 30;

// Process-wide state of the screen and keyboard layer.
struct ScreenKeyboardState {
  HelpProc help_hook = nullptr;  // F1 and, unless help_active, Shift/Ctrl/Alt+F1 go here
  uint8_t help_active = 0;       // 1 while the help screen is shown
  CursorShapeLines cursor_shape{kCursorHidden, kCursorHidden};
  // The saved screen: a block of saved_bytes bytes and the cursor at the time of saving.
  uint8_t* saved_cells = nullptr;
  uint16_t saved_bytes = 0;
  uint16_t saved_cursor_row = 0;
  uint16_t saved_cursor_column = 0;
};

ScreenKeyboardState& ScreenKeyboard();
// Back to the start values; a saved screen is given back without being shown. For tests.
void ResetScreenKeyboard();

// The help hook, the help-active flag and the cursor shape, as named by the callers.
inline HelpProc& HelpHook() {
  return ScreenKeyboard().help_hook;
}
inline uint8_t& HelpActive() {
  return ScreenKeyboard().help_active;
}
inline CursorShapeLines CursorShape() {
  return ScreenKeyboard().cursor_shape;
}

// Copies the whole screen and the cursor position. A block that cannot be obtained ends the run
// with fatal runtime error 216.
void SaveScreen();
// Writes the copy back, puts the cursor back and gives the copy back. Nothing without a copy.
void RestoreScreen();

// Waits for one keystroke: looks every 10 ms (on a terminal: whenever it sends something, and at
// least every 100 ms; platform::KeyWaitPause), then takes it. F1 (and Shift/Ctrl/Alt+F1 while
// no help screen is up) is handed to the help hook and 0 is returned.
KeyCode ReadKey();
// True when a complete keystroke waits; nothing is taken.
bool KeyWaiting();

void Beep(uint16_t frequency_hz, uint16_t duration_ms);
// The short tone for a refused key.
void ErrorBeep();
void Delay(uint32_t duration_ms);
// Shapes the hardware cursor (first below last) or hides it (any other pair).
void SetCursorShape(uint8_t first, uint8_t last);

}  // namespace ui
