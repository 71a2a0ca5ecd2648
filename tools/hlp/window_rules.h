#pragma once
// The rules of the control-file check that concern one window: a dialogue window against the
// 80 x 25 screen and the standing windows, a text written at a position of a window, a status
// text, and a message box with its title.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "os/text_measures.h"
#include "tools/hlp/check_reading.h"
#include "tools/hlp/text_layout.h"

namespace tools::hlp {

// The licence window, the path form or the run window, placed from a section's width and
// height numbers with row_base (control/screen_layout.h). Not fitting the screen is an error;
// covering the title banner or the status line a warning. Returns the text area, or nothing
// when the numbers give none.
std::optional<TextArea> CheckDialogueWindow(CheckContext& context, const Number& width,
                                            const Number& height, int16_t row_base,
                                            const std::string& window);

// A window's title, written on its top frame line from column 0: it must not run into the
// first row.
void CheckWindowTitle(CheckContext& context, const Token& title, TextArea area,
                      const std::string& window);

// text written at (column, row) of a window's text area: it must start inside the area and
// stay inside it. position_offset is where the column number stands. Returns where the text
// ends (the cursor behind it), or nothing when it is not inside.
std::optional<TextLayout> CheckPlacedText(CheckContext& context, int32_t position_offset,
                                          int32_t column, int32_t row, const Token& text,
                                          TextArea area, const std::string& what,
                                          const std::string& window);

// An error when a text laid out in a window runs past its right edge or below its last row.
// what names the text, from where it starts ("" or " from column 3"). Returns whether there
// was one.
bool ReportOverrun(CheckContext& context, const Token& text, const TextLayout& layout,
                   TextArea area, const std::string& what, const std::string& from,
                   const std::string& window);

// The colour markup of a text written in a window of colour scheme `scheme` (os/
// scheme_colours.h): a character drawn in a markup state whose attribute has the same foreground
// and background cannot be seen.
void CheckColours(CheckContext& context, const Token& text, uint8_t scheme,
                  const std::string& what);

// A status text: the one-row status line shows 80 cells.
void CheckStatusText(CheckContext& context, const Token& text, const std::string& what);

// A button as the installer keeps it: the built-in one, or ButDef's values made into one.
struct CheckedButton {
  int16_t width = 0;
  std::string label;  // at most 20 bytes, without a NUL
  uint16_t hot_key = 0;
};
CheckedButton BuiltInButton(const os::BuiltInButton& button);

// The button row of a box: the sum of the buttons' widths and their spacing. A box without
// buttons has none (std::nullopt).
using ButtonRow = std::optional<int>;
ButtonRow RowOf(std::initializer_list<const CheckedButton*> buttons);

// A message box of the title and text, with its button row, in colour scheme `scheme`: the text
// must fit the box that is sized to it, the title its top line, and both must be seen.
void CheckMessageBox(CheckContext& context, const Token& title, const Token& text,
                     ButtonRow buttons, uint8_t scheme, const std::string& what);

// The bytes of a token up to its first NUL: what a NUL-terminated destination receives.
std::string NulText(const os::ShortString& token);

}  // namespace tools::hlp
