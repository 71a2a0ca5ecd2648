#pragma once
// The user interface as a whole: OpenScreen takes over the screen and keyboard at the start of
// the run, CloseScreen gives the user's screen back at its end, and the abort question answers
// an interruption (Ctrl+C typed at the terminal, or the signal SIGINT).
//
// Interruption path: the keyboard stand-in turns a typed Ctrl+C, and SIGINT, into one pending
// flag; the key look, the sleep and every video call then call the handler that OpenScreen
// armed (platform::SetInterruptHandler), on the program's own thread and never re-entered. The
// handler asks the abort question over whatever is on the screen: Yes ends the run with exit
// code 0 through the exit path (platform::Halt), No and Esc go on where the program was.

namespace ui {

// Discards waiting keys, saves the screen, hides the cursor, binds the standard text channels
// to the current window, puts NoHelp into the help hook and arms the abort question.
void OpenScreen();
// Disarms the abort question, closes every window newest first, puts back the screen and the
// cursor position saved by OpenScreen and unbinds the standard channels. The cursor shape
// stays as the last SetCursorShape left it.
void CloseScreen();
// The abort question: a box in scheme 3 with the AbortQuestion text, Yes and No, No selected.
// Yes ends the run (exit code 0); the current window is the same as before when it returns.
void AbortQuestion();
// True between OpenScreen and CloseScreen.
bool ScreenIsOpen();

// Every process-wide state of the user interface back to its start values, without drawing:
// windows and the saved screen are given back, the tables, buttons and texts reset. For tests.
void ResetUserInterface();

}  // namespace ui
