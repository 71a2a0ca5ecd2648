#pragma once
// The video stand-in's own state, shared by the buffer calls (video.cpp), the terminal back end
// (terminal_screen.cpp) and the keyboard (keyboard.cpp). Not for use outside platform/.

#include <array>
#include <cstdint>

#include "platform/keyboard.h"
#include "platform/video.h"

namespace platform {

struct ScreenState {
  std::array<uint8_t, kScreenBytes> cells{};  // row-major; character byte, then attribute byte
  uint16_t cursor_row = 0;
  uint16_t cursor_column = 0;
  CursorInfo cursor_type = kDefaultCursor;
  VideoBackend backend = VideoBackend::kHeadless;
};

ScreenState& Screen();

// Keyboard side of the stand-ins, used by the video calls and the terminal back end.
// A keystroke decoded from the terminal joins the queue that KbdPeek and KbdCharIn read.
void QueueKeystroke(KeyInfo key);
// A video call ran: the program is drawing, not waiting for a key (the headless back end counts
// a wait for a key that never comes only over looks and sleeps with nothing in between).
void NoteVideoActivity();
// Resets the headless keyboard script, clock and the pending interruption.
void ResetKeyboardState();

}  // namespace platform
