#pragma once
// The terminal's cursor (ncursesw): hidden, or shown as a block or an underline as the screen
// buffer's cursor shape says. The shape is set through the terminal's cursor-style capability
// ("Ss", DECSCUSR) where it has one; otherwise a block is the terminal's "very visible" cursor.
// Not for use outside platform/.

#include <string>

#include "platform/video.h"

namespace platform::terminal {

// Reads the terminal's cursor-style capabilities and forgets what was shown; call once ncurses
// runs.
void StartCursor();
// Shows the cursor as type says (hidden when its attribute is kCursorHidden). Sends nothing when
// the terminal already shows it so.
void ShowCursor(const CursorInfo& type);
// Hides the cursor (for the size notice).
void HideCursor();
// The terminal's sequence that puts its own cursor style back ("Se"), or empty.
const std::string& CursorStyleReset();
// Puts the terminal's own cursor style back if a shape was ever sent.
void EndCursor();

}  // namespace platform::terminal
