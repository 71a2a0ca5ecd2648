#pragma once
// The video and keyboard stand-ins' own state, shared by the buffer calls (video.cpp), the
// keyboard (keyboard.cpp) and the back ends (video_backend.h). Not for use outside platform/.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"
#include "platform/video.h"
#include "platform/video_backend.h"

namespace platform {

struct ScreenState {
  std::array<uint8_t, kScreenBytes> cells{};  // row-major; character byte, then attribute byte
  uint16_t cursor_row = 0;
  uint16_t cursor_column = 0;
  CursorInfo cursor_type = kDefaultCursor;
  const VideoBackendVerbs* backend = &kHeadlessBackend;
};

ScreenState& Screen();

// Keyboard side of the stand-ins, used by the video calls and the back ends.
// A keystroke decoded from the terminal or given by a key script joins the queue that KbdPeek
// and KbdCharIn read.
void QueueKeystroke(KeyInfo key);
// An interruption in the key script: raised when the keyboard reaches it in the queue.
void QueueInterrupt();
// A Ctrl+C read from the terminal after the keystrokes queued so far: the interruption is raised
// at once (unpacking must not wait for those keys to be taken), and while the question it asks
// is open those earlier keystrokes wait aside, for the work that was interrupted.
void RaiseTypedInterrupt();
// Keystrokes in the queue (scripted interruptions not counted).
std::size_t QueuedKeystrokes();
// A video call ran: the program is drawing, not waiting for a key.
void NoteVideoActivity();
// Empties the queue, drops a pending interruption and forgets the idle time.
void ResetKeyboardState();

// How long the program has been waiting for a key in vain. The headless back end, whose time is
// virtual, counts a wait for a key that never comes over the sleeps that follow a look that
// found nothing, with no drawing in between.
struct KeyWaitIdle {
  bool looked_in_vain = false;  // the latest keyboard look found nothing
  uint64_t starving_ms = 0;     // time slept in vain since the last key or drawing
};
KeyWaitIdle& KeyWait();

}  // namespace platform
