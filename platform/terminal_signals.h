#pragma once
// Signals while the terminal back end holds the terminal. Not for use outside platform/.
//
// - SIGINT raises the interruption (RaiseInterrupt: it only sets a volatile sig_atomic_t).
// - SIGTERM, SIGHUP, SIGQUIT and the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
//   first remove the files in progress (platform/files_in_progress.h), then give the terminal
//   back (main screen, visible cursor, the user's terminal modes), then hand the signal to the
//   handler that was there before; with none, the signal's default action ends the process. If
//   that earlier handler returns, the program goes on: the terminal is taken again and redrawn
//   at the next flush (a file whose writing was in progress is gone then, and its writer fails).
// - SIGWINCH goes to ncurses, which learns the new size from it and reports it as a key; a
//   handler put in front of ncurses' own notes it as well, so that a key look that finds no
//   input still asks ncurses (terminal_input_watch.h).
// A signal that was ignored before stays ignored. Removing files, giving back and taking again
// only unlink, write prepared bytes and set terminal modes, which is safe inside a handler.

#include <termios.h>

#include <string_view>

namespace platform::terminal {

// Installs the handlers; call before ncurses starts, so that it leaves these signals to us.
void InstallSignalHandlers();
// Puts back the handlers that were there before.
void RemoveSignalHandlers();
// Puts the resize note in front of the SIGWINCH handler ncurses set (call after newterm); nothing
// where ncurses set none.
void WatchResizeSignal();
// Gives SIGWINCH back to ncurses' own handler.
void UnwatchResizeSignal();
// True once after each SIGWINCH (or more than one) since the last call.
bool TakeResizeFlag();
// What a signal handler writes to fd and which modes it sets to give the terminal back
// (leave, user_modes) and to take it again (enter, program_modes). Sequences are cut at 1 KiB.
void PrepareSignalRestore(int fd, std::string_view leave, const termios& user_modes,
                          std::string_view enter, const termios& program_modes);
// True once after a signal handler gave the terminal back and the program went on.
bool TakeRetakenFlag();
// The terminal has gone away: removes the files in progress, gives the terminal back and ends
// the process as SIGHUP's default action does, also when SIGHUP is ignored (as nohup leaves
// it), since no key wait could ever end.
void EndAsHangUp();

}  // namespace platform::terminal
