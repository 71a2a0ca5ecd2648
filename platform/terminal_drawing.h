#pragma once
// Drawing on the terminal (ncursesw). The screen buffer is the truth; the terminal is a view of
// it. The video calls mark the cells they change, and Flush writes the changed cells to stdscr
// and lets ncurses send the difference in one update (at every key look, sleep and VideoFlush).
// Each cell shows its code-page glyph: in a UTF-8 locale the Unicode character, otherwise its
// shape in the terminal's line-drawing set or an ASCII look-alike (code_page_437.h); the full
// and half blocks are blanks in the glyph's colour there. Colours are those of
// terminal_colours.h. Not for use outside platform/.

#include <cstddef>

namespace platform::terminal {

// The cells from byte offset first_byte, count bytes on, changed in the screen buffer.
void MarkDirty(std::size_t first_byte, std::size_t count);
// The cursor's position or shape changed.
void MarkCursorDirty();
// Every cell and the cursor are to be drawn again.
void MarkAll();
// Forgets what was marked (the terminal is given back).
void ForgetChanges();
// Brings the terminal up to date with the buffer; does nothing when nothing changed, while the
// size notice shows, or when the terminal is not open.
void Flush();

}  // namespace platform::terminal
