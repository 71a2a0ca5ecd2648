#pragma once
// The terminal back end of the video and keyboard stand-ins (ncursesw). Not for use outside
// platform/: the rest of the program reaches it through the Vio, Kbd and Dos calls.
//
// The screen buffer is the truth; the terminal is a view of it. Writes mark cells dirty and the
// dirty cells reach the terminal in one batch at Flush (every key look, sleep and VideoFlush).
// Input is read whenever the program looks for keys or sleeps, and at most every few
// milliseconds during drawing, so that a Ctrl+C typed during a long drawing stretch is seen.

#include <cstddef>
#include <cstdint>

namespace platform::terminal {

// Takes over the terminal: alternate screen, raw keys, colours, signal handlers that give the
// terminal back. False when there is no terminal or it cannot be driven (nothing is changed).
bool Open();
// Gives the terminal back as it was. Safe to call when not open and more than once.
void Close();
bool IsOpen();

// The cells from byte offset first_byte, count bytes on, changed in the screen buffer.
void MarkDirty(std::size_t first_byte, std::size_t count);
// The cursor's position or shape changed.
void MarkCursorDirty();
// Brings the terminal up to date with the buffer; does nothing when nothing changed.
void Flush();

// Reads every keystroke the terminal has sent so far into the key queue (Ctrl+C and SIGINT
// raise the interruption instead; a resize redraws).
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
