#pragma once
// The headless back end of the video and keyboard stand-ins: the screen buffer with no terminal
// behind it, keys from a script, and a virtual clock, so that the real screens run whole in
// tests and in tools that draw them without a terminal. Open it with
// VideoOpen(VideoBackend::kHeadless) (video.h); it stays in use until the next VideoOpen.
//
// Time is virtual: DosSleep only moves the clock, and a key wait costs nothing. A wait for a key
// that the script does not hold would therefore spin for ever; instead, once a key has been
// waited for a virtual minute (looks that found nothing and sleeps, with no drawing in
// between), the starved handler is called. It may add keys to the script; the default ends the
// process with a message, so that a test that forgot a key fails instead of hanging.
//
// The screen functions and the key script also work while the terminal back end is in use: they
// read and write the one screen buffer and the one key queue. The clock, the starved handler,
// the beeps and the planned interruption belong to the headless back end alone.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "platform/video.h"

namespace platform {

// ---- The screen ------------------------------------------------------------------------------

// The 25 rows of characters as UTF-8 text (code-page glyphs), one line per row.
std::string HeadlessText();
// The 25 rows of attributes, two hexadecimal digits per cell, one line per row.
std::string HeadlessAttributes();
// One row's characters as code-page bytes (80 bytes); empty for a row off the screen.
std::string HeadlessRowBytes(uint16_t row);
// Fills the screen with blanks in attribute and puts the cursor at 0,0.
void HeadlessClear(uint8_t attribute = kBlankAttribute);
// The cursor's shape as last set (VioSetCurType).
CursorInfo HeadlessCursorType();

// ---- The key script --------------------------------------------------------------------------

// Appends keystrokes to the script.
void HeadlessPushKey(KeyInfo key);
void HeadlessPushKeys(std::initializer_list<uint16_t> key_codes);  // KeyCodes: char or scan*256
void HeadlessPushText(std::string_view text);                      // each byte as a typed character
// Appends an interruption (Ctrl+C) to the script: it is raised when the keyboard reaches it.
void HeadlessPushInterrupt();
// What a terminal sends in one read (UTF-8 text with its escape sequences and control bytes),
// taken as the terminal back end takes it: its keystrokes join the script, and a Ctrl+C in it
// interrupts at the next look, whatever keys stand before it.
void HeadlessPushTerminalRead(std::string_view bytes);
// Keystrokes still in the script (or decoded from the terminal and not yet taken).
std::size_t HeadlessPendingKeys();
// Raises an interruption at the start of the n-th video call from now (1: the next one), as a
// Ctrl+C typed at that moment would: the interrupt handler runs before that call draws. 0 takes
// a planned one back. Video calls made by the interrupt handler itself are not counted.
void HeadlessInterruptAtVideoCall(uint32_t n);

// ---- Time, the starved handler and beeps -----------------------------------------------------

// Milliseconds the virtual clock has advanced since the headless back end was opened.
uint64_t HeadlessClockMs();
// Called when a key is waited for with an empty script for a virtual minute (see above).
// nullptr puts the default back.
using StarvedHandler = void (*)();
void SetHeadlessStarvedHandler(StarvedHandler handler);
// The beeps sounded since the headless back end was opened.
struct HeadlessBeep {
  uint16_t frequency = 0;
  uint16_t duration_ms = 0;
};
const std::vector<HeadlessBeep>& HeadlessBeeps();
// Drops the script, the recorded beeps, a planned and a pending interruption, and resets the
// clock.
void HeadlessResetKeyboard();

}  // namespace platform
