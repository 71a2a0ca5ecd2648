// The terminal back end's verbs (video_backend.h), made of the parts listed in
// terminal_session.h.

#include <cstdlib>

#include "platform/screen_state.h"
#include "platform/terminal_drawing.h"
#include "platform/terminal_input.h"
#include "platform/terminal_session.h"
#include "platform/video_backend.h"

namespace platform {
namespace {

constexpr int kKeyWaitSliceMs = 100;  // bounds the wait if a signal slips past the look

void AtExitClose() {
  VideoClose();
}

bool Open() {
  if (!terminal::Open()) return false;
  static bool exit_hook_registered = false;
  if (!exit_hook_registered) {
    std::atexit(AtExitClose);
    exit_hook_registered = true;
  }
  terminal::MarkAll();
  terminal::Flush();
  return true;
}

bool WaitForKey() {
  terminal::WaitForInput(kKeyWaitSliceMs);
  return true;
}

// The look before the pause has read the input, let the interruption in and drawn the screen;
// until the terminal sends something or a signal comes (a resize, SIGINT, a hang-up), nothing
// changes that a look could find. So one poll stands for every look the key wait would make in
// that time, and a slice bounds it as for WaitForKey.
void KeyPause(uint32_t /*duration_ms*/) {
  terminal::WaitForInput(kKeyWaitSliceMs);
}

void Beep(uint16_t /*frequency*/, uint16_t /*duration_ms*/) {
  terminal::Bell();
}

}  // namespace

const VideoBackendVerbs kTerminalBackend = {
    .kind = VideoBackend::kTerminal,
    .open = Open,
    .close = terminal::Close,
    .video_call = terminal::ReadInputThrottled,
    .cells_changed = terminal::MarkDirty,
    .cursor_changed = terminal::MarkCursorDirty,
    .flush = terminal::Flush,
    .read_input = terminal::ReadInput,
    .look_for_input = terminal::ReadInputThrottled,
    .wait_for_key = WaitForKey,
    .key_pause = KeyPause,
    .sleep = terminal::Sleep,
    .beep = Beep,
};

}  // namespace platform
