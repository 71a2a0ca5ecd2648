#pragma once
// A preview screen as text for a terminal: a line with its name and caption, then its 25 rows,
// each cell's character as the UTF-8 glyph of its code page byte and, with colours, its
// attribute as 16-colour SGR sequences, as the installer's terminal shows it. The visible
// cursor is underlined.

#include <ostream>

#include "tools/preview/preview_screen.h"

namespace tools::preview {

void WriteAnsiScreen(std::ostream& out, const PreviewScreen& screen, bool colours);

// The SGR sequence for a PC attribute: foreground and background from its two nibbles (PC
// colour numbers turned into ANSI ones: red and blue swap), bright colours as 90-97 and 100-107.
std::string AttributeSgr(uint8_t attribute, bool underline);

}  // namespace tools::preview
