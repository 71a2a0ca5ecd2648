#pragma once
// The help screen: what F1 shows. Start-up puts ShowHelp into the help hook for the whole run.
// It shows the help section of the current help topic (set per field by the path form) in a
// centred, framed window that the user scrolls with the cursor keys and closes with Esc. With
// no topic, or no section for it, a one-second box says so.
//
// A help section is the line holding "{" + topic + "}" (letter case matters; the rest of that
// line is not shown) and the lines after it up to the first line that holds a "{" or the end of
// the file. The window is as wide as the widest line (or the help title, when that is wider)
// plus 5 and as high as the line count plus 3, at most 23 rows (20 visible lines); a section
// without lines gets its frame lines and shadow only. Lines wider than 75 characters are cut, so
// that the window always fits the 80-column screen; braces take cells that the width does not
// count, and a line that they would push past the text area is cut there rather than wrapped.

#include "control/screen_layout.h"
#include "ui/key_codes.h"

namespace driver {

inline constexpr int kHelpMaxVisibleRows = 20;
using control::kHelpMaxLineWidth;                   // widest shown line: the window is 80 wide
inline constexpr int kHelpMissingDisplayMs = 1000;  // the no-help box closes itself

// The procedure for the help hook; key is the key that made ReadKey call it.
void ShowHelp(ui::KeyCode key);

}  // namespace driver
