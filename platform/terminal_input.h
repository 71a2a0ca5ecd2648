#pragma once
// What the terminal sends, read through ncursesw: keystrokes join the key queue, Ctrl+C raises
// the interruption, a resize redraws (terminal_keys.h decodes it all). Input is read whenever the
// program looks for keys or sleeps, and at most every few milliseconds during drawing, so that a
// Ctrl+C typed during a long drawing stretch is seen. A look costs one poll at most, and none
// right after a wait that found nothing (terminal_input_watch.h): ncurses reads only when there
// is something to read or a resize to report. A terminal that has gone away (it polls as hung
// up) ends the run as a hang-up does. Not for use outside platform/.

#include <cstdint>

namespace platform::terminal {

// Starts the throttle's clock; call once the terminal is open.
void StartInput();
// Reads every keystroke the terminal has sent so far into the key queue (Ctrl+C and SIGINT
// raise the interruption instead; a resize redraws). Keystrokes typed while the size notice
// shows are dropped.
void ReadInput();
// Like ReadInput, but at most every few milliseconds (for the video calls).
void ReadInputThrottled();
// Blocks until the terminal sends something, a signal arrives or timeout_ms pass.
void WaitForInput(int timeout_ms);
// Sleeps duration_ms of real time while still reading keys, resizes and interruptions.
void Sleep(uint32_t duration_ms);
// Rings the terminal bell.
void Bell();

}  // namespace platform::terminal
