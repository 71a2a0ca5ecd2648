// The headless back end: its verbs (video_backend.h), its virtual clock and its test hooks.

#include "platform/headless_screen.h"

#include <cstdio>
#include <cstdlib>

#include "platform/code_page_437.h"
#include "platform/screen_state.h"
#include "platform/terminal_keys.h"
#include "platform/typed_input.h"
#include "platform/utf8.h"
#include "platform/video_backend.h"

namespace platform {
namespace {

// Once a virtual minute of waiting for a key passes with an empty script, the starved handler
// runs.
constexpr uint64_t kStarvedAfterMs = 60'000;
constexpr std::size_t kRowBytes = kScreenColumns * kCellBytes;

// Headless holds the only instance, a function-local static.
struct HeadlessState {
  uint64_t clock_ms = 0;
  StarvedHandler starved_handler = nullptr;
  std::vector<HeadlessBeep> beeps;
  uint32_t interrupt_countdown = 0;  // video calls until a planned interruption; 0: none
};

HeadlessState& Headless() {
  static HeadlessState state;
  return state;
}

// Without a handler set by SetHeadlessStarvedHandler, an empty key script ends the run with this
// message.
void DefaultStarved() {
  std::fputs(
      "headless keyboard: a key was waited for a virtual minute but the key script is empty\n",
      stderr);
  std::abort();
}

void CallStarvedHandler() {
  // The count restarts before the handler runs, so a handler that returns faces a fresh minute.
  KeyWait().starving_ms = 0;
  const StarvedHandler handler = Headless().starved_handler;
  (handler != nullptr ? handler : DefaultStarved)();
}

// Cells are row-major, with kCellBytes bytes each. which is 0 for the character and 1 for the
// attribute, so row 1 column 2 starts at kRowBytes + 2 * kCellBytes.
uint8_t CellByte(uint16_t row, uint16_t column, std::size_t which) {
  return Screen().cells[row * kRowBytes + column * kCellBytes + which];
}

// ---- The verbs -------------------------------------------------------------------------------

bool Open() {
  // Opening clears the key queue, virtual clock, beeps and planned interruption.
  HeadlessResetKeyboard();
  return true;
}

void Nothing() {}

void VideoCall() {
  uint32_t& countdown = Headless().interrupt_countdown;
  // After HeadlessInterruptAtVideoCall(3), the third video call raises the interrupt and the
  // countdown then stays at 0.
  if (countdown != 0 && --countdown == 0) RaiseInterrupt();
}

void CellsChanged(std::size_t /*first_byte*/, std::size_t /*count*/) {}

// A key is waited for and the script is empty: the virtual minute passes at once.
bool WaitForKey() {
  // Adds only the rest of the minute. If sleeps have already counted 20,000 ms, the clock moves
  // 40,000 ms. It returns false because no key arrived.
  Headless().clock_ms += kStarvedAfterMs - KeyWait().starving_ms;
  CallStarvedHandler();
  return false;
}

// Both key pauses and sleeps advance the clock, but time counts toward starvation only after a
// look for a key found none.
void Sleep(uint32_t duration_ms) {
  Headless().clock_ms += duration_ms;
  KeyWaitIdle& idle = KeyWait();
  if (idle.looked_in_vain) {
    idle.starving_ms += duration_ms;
    if (idle.starving_ms >= kStarvedAfterMs) CallStarvedHandler();
  }
}

void Beep(uint16_t frequency, uint16_t duration_ms) {
  Headless().beeps.push_back({frequency, duration_ms});
}

}  // namespace

const VideoBackendVerbs kHeadlessBackend = {
    .kind = VideoBackend::kHeadless,
    .open = Open,
    .close = Nothing,
    .video_call = VideoCall,
    .cells_changed = CellsChanged,
    .cursor_changed = Nothing,
    .flush = Nothing,
    .read_input = Nothing,
    .look_for_input = Nothing,
    .wait_for_key = WaitForKey,
    .key_pause = Sleep,
    .sleep = Sleep,
    .beep = Beep,
};

// Each character byte is mapped from code page 437 to UTF-8, and every row ends with a newline.
std::string HeadlessText() {
  std::string text;
  for (uint16_t row = 0; row < kScreenRows; ++row) {
    for (uint16_t column = 0; column < kScreenColumns; ++column) {
      AppendUtf8(text, Cp437ToUnicode(CellByte(row, column, 0)));
    }
    text += '\n';
  }
  return text;
}

std::string HeadlessAttributes() {
  std::string text;
  text.reserve(kScreenRows * (kScreenColumns * 2 + 1));
  for (uint16_t row = 0; row < kScreenRows; ++row) {
    for (uint16_t column = 0; column < kScreenColumns; ++column) {
      char digits[3];
      // Two uppercase hex digits per cell. The third byte of digits holds the terminating NUL.
      std::snprintf(digits, sizeof digits, "%02X", CellByte(row, column, 1));
      text += digits;
    }
    text += '\n';
  }
  return text;
}

std::string HeadlessRowBytes(uint16_t row) {
  std::string bytes;
  // A row beyond the screen gives an empty string.
  if (row >= kScreenRows) return bytes;
  for (uint16_t column = 0; column < kScreenColumns; ++column) {
    bytes += static_cast<char>(CellByte(row, column, 0));
  }
  return bytes;
}

void HeadlessClear(uint8_t attribute) {
  ScreenState& screen = Screen();
  for (std::size_t offset = 0; offset < kScreenBytes; offset += kCellBytes) {
    screen.cells[offset] = ' ';
    screen.cells[offset + 1] = attribute;
  }
  screen.cursor_row = 0;
  screen.cursor_column = 0;
  // Reporting the whole screen as changed lets the back end see the clear, the same as any other
  // write.
  screen.backend->cells_changed(0, kScreenBytes);
  screen.backend->cursor_changed();
}

CursorInfo HeadlessCursorType() {
  return Screen().cursor_type;
}

void HeadlessPushKey(KeyInfo key) {
  QueueKeystroke(key);
}

void HeadlessPushKeys(std::initializer_list<uint16_t> key_codes) {
  for (const uint16_t code : key_codes) {
    // A code up to 0xFF is a character with scan code 0. A larger code carries the scan code in
    // its high byte with character 0, so 0x4800 queues {0, 0x48}.
    if (code <= 0xFF) {
      QueueKeystroke({static_cast<uint8_t>(code), 0});
    } else {
      QueueKeystroke({0, static_cast<uint8_t>(code >> 8)});
    }
  }
}

void HeadlessPushText(std::string_view text) {
  // Each byte is queued as one keystroke, with no UTF-8 decoding.
  for (const char byte : text)
    QueueKeystroke({static_cast<uint8_t>(byte), 0});
}

void HeadlessPushInterrupt() {
  QueueInterrupt();
}

void HeadlessPushTerminalRead(std::string_view bytes) {
  std::vector<TerminalInput> units;
  // The bytes are decoded as UTF-8 into character units. These then take the same decoding and
  // delivery path as terminal input.
  for (std::size_t position = 0; position < bytes.size();)
    units.push_back({TerminalInput::Kind::kCharacter, NextUtf8(bytes, position), {}});
  DeliverTypedInput(DecodeTerminalInput(units), {});
}

std::size_t HeadlessPendingKeys() {
  return QueuedKeystrokes();
}

void HeadlessInterruptAtVideoCall(uint32_t n) {
  Headless().interrupt_countdown = n;
}

uint64_t HeadlessClockMs() {
  return Headless().clock_ms;
}

void SetHeadlessStarvedHandler(StarvedHandler handler) {
  Headless().starved_handler = handler;
}

const std::vector<HeadlessBeep>& HeadlessBeeps() {
  return Headless().beeps;
}

// Open calls this too, so each opening starts from an empty queue, clock zero and no beeps.
void HeadlessResetKeyboard() {
  ResetKeyboardState();
  HeadlessState& headless = Headless();
  headless.clock_ms = 0;
  headless.beeps.clear();
  headless.interrupt_countdown = 0;
}

}  // namespace platform
