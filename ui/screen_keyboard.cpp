/*
 * Wraps the platform keyboard, video, beep and sleep calls for the UI and keeps their shared
 * state: a saved copy of the screen, the help hook, HelpActive and the cursor shape. ReadKey polls
 * until a keystroke is complete, reads it, turns it into a KeyCode and hands F1 keys to the help
 * hook instead of returning them. SaveScreen and RestoreScreen work on a block the state owns; a
 * new save, a restore and a reset each free it.
 */
#include "ui/screen_keyboard.h"

#include "os/file_services.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace ui {

namespace {

// A waiting keystroke with character 0xE0 and a scan code is a grey key of an enhanced keyboard;
// it gives the same code as its keypad twin.
constexpr uint8_t kExtendedPrefix = 0xE0;

// E.g. character 0 with scan 0x48 gives 0x4800, Up, and the grey Up key (0xE0, 0x48) gives the
// same; 0xE0 with scan 0 stays a character.
KeyCode FormKeyCode(const platform::KeyInfo& key) {
  if (key.character == 0 || (key.character == kExtendedPrefix && key.scan != 0)) {
    return static_cast<KeyCode>(key.scan << 8);
  }
  return key.character;
}

}  // namespace

ScreenKeyboardState& ScreenKeyboard() {
  static ScreenKeyboardState state;
  return state;
}

void ResetScreenKeyboard() {
  ScreenKeyboardState& s = ScreenKeyboard();
  if (s.saved_cells != nullptr) os::MemFree(s.saved_cells);
  s = ScreenKeyboardState{};
}

void SaveScreen() {
  ScreenKeyboardState& s = ScreenKeyboard();
  uint16_t size = 0;
  platform::VioGetBuf(size);
  void* block = nullptr;
  os::MemAlloc(block, size);
  // Only the latest saved screen is kept.
  if (s.saved_cells != nullptr) os::MemFree(s.saved_cells);
  s.saved_cells = static_cast<uint8_t*>(block);
  s.saved_bytes = size;
  uint16_t length = size;
  platform::VioReadCellStr(s.saved_cells, length, 0, 0);
  platform::VioGetCurPos(s.saved_cursor_row, s.saved_cursor_column);
}

void RestoreScreen() {
  ScreenKeyboardState& s = ScreenKeyboard();
  if (s.saved_cells == nullptr) return;
  platform::VioWrtCellStr(s.saved_cells, s.saved_bytes, 0, 0);
  platform::VioSetCurPos(s.saved_cursor_row, s.saved_cursor_column);
  uint8_t* block = s.saved_cells;
  s.saved_cells = nullptr;
  s.saved_bytes = 0;
  os::MemFree(block);
}

KeyCode ReadKey() {
  platform::KeyInfo key;
  uint8_t status = 0;
  for (;;) {
    platform::KbdPeek(key, status);
    if ((status & platform::kKbdFinalCharacter) != 0) break;
    platform::KeyWaitPause(kKeyPollMs);
  }
  platform::KbdCharIn(key, 0);
  KeyCode code = FormKeyCode(key);
  ScreenKeyboardState& s = ScreenKeyboard();
  // F1 always goes to the hook; Shift, Ctrl and Alt with F1 go there only while HelpActive is 0.
  bool to_hook =
      code == kKeyF1 ||
      ((code == kKeyShiftF1 || code == kKeyCtrlF1 || code == kKeyAltF1) && s.help_active == 0);
  if (to_hook) {
    // With no hook set, the key is still swallowed.
    if (s.help_hook != nullptr) s.help_hook(code);
    return kNoKey;
  }
  return code;
}

bool KeyWaiting() {
  platform::KeyInfo key;
  uint8_t status = 0;
  platform::KbdPeek(key, status);
  return (status & platform::kKbdFinalCharacter) != 0;
}

void Beep(uint16_t frequency_hz, uint16_t duration_ms) {
  platform::DosBeep(frequency_hz, duration_ms);
}

void ErrorBeep() {
  platform::DosBeep(kErrorBeepHz, kErrorBeepMs);
}

void Delay(uint32_t duration_ms) {
  platform::DosSleep(duration_ms);
}

void SetCursorShape(uint8_t first, uint8_t last) {
  ScreenKeyboard().cursor_shape = {first, last};
  platform::CursorInfo info;
  // A shape whose first line is not below its last hides the cursor; the requested shape is stored
  // either way.
  if (first < last) {
    info.start = first;
    info.end = last;
  } else {
    info.attribute = 0xFFFF;  // hidden
  }
  platform::VioSetCurType(info);
}

}  // namespace ui
