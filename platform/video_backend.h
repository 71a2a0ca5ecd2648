#pragma once
// The verbs a back end of the video and keyboard stand-ins provides. The screen buffer, the
// cursor, the key queue and the interruption are the stand-ins' own (video.cpp, keyboard.cpp);
// a back end only shows the buffer and brings in keys, and has its own idea of time. VideoOpen
// chooses the back end once; every Vio, Kbd and Dos call then goes through the chosen table,
// never through a test of which back end is in use. Not for use outside platform/.
//
//   verb            terminal (terminal_backend.cpp)          headless (headless_screen.cpp)
//   open            takes the terminal, draws the buffer      resets key script, clock, beeps
//   close           gives the terminal back                   nothing
//   video_call      reads keys every few milliseconds         counts drawing; test interruptions
//   cells_changed   marks the cells for the next flush        nothing
//   cursor_changed  marks the cursor for the next flush       nothing
//   flush           sends the marked cells                    nothing
//   read_input      reads what the terminal sent              nothing (the script is the queue)
//   look_for_input  reads keys every few milliseconds         nothing (the script is the queue)
//   wait_for_key    polls the terminal for 100 ms             virtual minute, starved handler
//   key_pause       polls the terminal for 100 ms             as sleep
//   sleep           real time, reading keys meanwhile         moves the virtual clock
//   beep            rings the terminal bell                   records the beep

#include <cstddef>
#include <cstdint>

#include "platform/video.h"

namespace platform {

struct VideoBackendVerbs {
  VideoBackend kind;
  // Takes the device and shows the screen buffer (blank at this point). False when it cannot
  // be had; nothing is changed then.
  bool (*open)();
  // Gives the device back as it was. Safe to call more than once.
  void (*close)();
  // A Vio call is about to run (before the pending interruption is let in).
  void (*video_call)();
  // Bytes first_byte .. first_byte + count - 1 of the screen buffer changed.
  void (*cells_changed)(std::size_t first_byte, std::size_t count);
  // The cursor's position or shape changed.
  void (*cursor_changed)();
  // Shows the buffer and the cursor now.
  void (*flush)();
  // Brings what the user typed into the key queue (Ctrl+C raises the interruption).
  void (*read_input)();
  // The same, where a few milliseconds have passed since the last look: cheap enough for work
  // that draws nothing for a long time (unpacking) to call often.
  void (*look_for_input)();
  // The key queue is empty and a key is waited for. True: look again (and wait again if
  // nothing came). False: look once more, and give up if the queue is still empty.
  bool (*wait_for_key)();
  // A key wait's look found the queue empty: the pause before the next look, of duration_ms as
  // the key wait asks. A back end may end it as soon as something comes in, and stretch it while
  // nothing can come in that the next look would find.
  void (*key_pause)(uint32_t duration_ms);
  void (*sleep)(uint32_t duration_ms);
  void (*beep)(uint16_t frequency, uint16_t duration_ms);
};

extern const VideoBackendVerbs kTerminalBackend;
extern const VideoBackendVerbs kHeadlessBackend;

// The back end chosen by the last VideoOpen (headless before the first, and after VideoClose).
const VideoBackendVerbs& Backend();

}  // namespace platform
