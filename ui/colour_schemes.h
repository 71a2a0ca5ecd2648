#pragma once
// The nine colour schemes, live: each run starts with os::kStartColourSchemes. Each row holds
// the fill character of windows and eight PC text attributes A0 to A7, one per markup state
// (bits 0-3 foreground, 4-6 background, 7 blink or bright background). Besides text, A0 is the
// background of plain windows and of cleared and scrolled-in cells, A1 the text between ~
// marks, A2 the frame and inside of framed windows, A3 the colour mixed into highlight bars and
// A4 the titles of message boxes.
//
// The table is writable (the driver recolours the input line's text before its path form) and
// every drawing operation reads it when it draws.

#include <array>
#include <cstdint>

#include "os/scheme_colours.h"

namespace ui {

// The table's rows and the scheme numbers (os/scheme_colours.h).
using os::ColourScheme;
using os::ColourSchemeTable;
using os::kSchemeAttributes;
using os::kSchemeBody;
using os::kSchemeButtons;
using os::kSchemeCount;
using os::kSchemeError;
using os::kSchemeInputLine;
using os::kSchemeNotice;
using os::kSchemeQuestion;
using os::kSchemeStatusLine;
using os::kSchemeTitle;

// The table as it stands at the start of a run.
const ColourSchemeTable& StartColourSchemes();
// The live table.
ColourSchemeTable& ColourSchemes();
// Scheme n of the live table; numbers above 8 are taken modulo the table size.
ColourScheme& Scheme(uint8_t number);
// Puts the start values back. For tests.
void ResetColourSchemes();

}  // namespace ui
