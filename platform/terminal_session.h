#pragma once
// The terminal back end's hold on the terminal (ncursesw): taking it, giving it back, and what a
// signal handler sends to give it back in between. Not for use outside platform/.
//
// Set-up: newterm on stdin/stdout when both are the terminal, otherwise on /dev/tty; raw keys
// (Ctrl+C arrives as a byte), no echo, no CR/LF translation, keypad translation with a short Esc
// delay. ncurses switches to the alternate screen, so the user's screen and cursor come back
// when it ends. A terminal without an alternate screen (the Linux console, a VT100) cannot give
// that screen back; it is cleared on the way out instead, with the cursor at the bottom left, so
// that no frame of ours stays behind and the shell goes on below a clean screen. Keys are read
// through a 1 x 1 pad, because reading through a pad never makes ncurses refresh a window
// behind our back.
//
// The other parts of the back end, each with its own state:
//   terminal_drawing.h       the screen buffer's changed cells brought to the terminal
//   terminal_colour_pairs.h  ncurses colour pairs, made on demand
//   terminal_cursor.h        the cursor's visibility and shape
//   terminal_size_notice.h   the notice on a terminal smaller than 80 x 25
//   terminal_input.h         keys, resizes and interruptions read from the terminal; sleeps
//   terminal_input_watch.h   one poll per key look
//   typed_input.h            one read's keys and Ctrl+C handed to the keyboard in typed order
//                            (shared with the headless back end's scripted terminal reads)
//   terminal_backend.cpp     these as the verbs of the video back end (video_backend.h)

#ifndef NCURSES_NOMACROS
#define NCURSES_NOMACROS
#endif
#include <curses.h>
#include <termios.h>

#include <cstdio>
#include <string>

namespace platform::terminal {

struct TerminalSession {
  SCREEN* screen = nullptr;  // nullptr while the terminal is not ours
  FILE* tty = nullptr;       // /dev/tty when we opened it ourselves
  FILE* in = nullptr;
  FILE* out = nullptr;
  int in_fd = -1;
  int out_fd = -1;
  WINDOW* input = nullptr;       // the 1 x 1 pad keys are read through
  bool utf8 = true;              // the locale shows Unicode; otherwise code_page_437.h's stand-ins
  bool alternate_screen = true;  // the terminal has one (ncurses enters it at start)
  std::string saved_ctype;       // the program's LC_CTYPE before we set the user's
  termios user_modes{};          // the terminal modes before we took it, and ours
  termios program_modes{};
};

const TerminalSession& Session();

// Takes over the terminal: alternate screen, raw keys, colours, signal handlers that give the
// terminal back. False when there is no terminal or it cannot be driven (nothing is changed).
bool Open();
// Gives the terminal back as it was. Safe to call when not open and more than once.
void Close();
bool IsOpen();

// A terminal description string, or empty when the terminal has none.
std::string Capability(const char* name);
// A capability's bytes without the "$<5>" delay marks, which are instructions to the writer.
std::string WithoutDelays(const std::string& sequence);
// Writes bytes to the terminal past ncurses (sequences it has no call for).
void WriteBytes(const std::string& bytes);
// Makes again what a signal handler sends to give the terminal back and to take it again;
// called on every change of size, since the bottom row moves with it.
void PrepareLeaving();

}  // namespace platform::terminal
