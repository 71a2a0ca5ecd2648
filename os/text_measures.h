#pragma once
// What a shown text takes on the screen, worked out from its bytes alone: the cells of a markup
// text, the room of the user interface's NUL-terminated texts and button labels, the built-in
// buttons, and the size of a message box for its text and buttons. The user interface draws
// with these measures (ui/markup_text.h, ui/buttons.h, ui/message_box.h), and the control-file
// check (tools/hlp/) measures with the same ones, without a screen.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace os {

// The cells a markup text takes: its bytes without the markup bytes (os/markup_bytes.h).
int32_t TextCells(std::string_view text);

// The standard text channel hands what is written to the renderer in pieces of this many
// bytes; each piece starts with plain colours and left alignment.
inline constexpr std::size_t kTextChannelPieceBytes = 128;

// NUL-terminated texts of the user interface (the abort question, the no-help text): 80 bytes
// and the NUL. The help title is a short string of at most 20 bytes.
inline constexpr int kUiTextBytes = 81;
inline constexpr int kUiTextCharacters = kUiTextBytes - 1;
inline constexpr std::size_t kHelpTitleLength = 20;
inline constexpr std::string_view kBuiltInHelpTitle = "Help";

// A button label: up to 20 characters and the NUL; a ~ in it toggles the hot-letter colour and
// takes no cell. The widest a button can be is as many cells as its label can take.
inline constexpr int kButtonLabelBytes = 21;
inline constexpr int kButtonLabelCharacters = kButtonLabelBytes - 1;
inline constexpr int kMaxButtonWidth = kButtonLabelCharacters;
inline constexpr int kButtonSpacing = 4;  // three blanks and the shadow cell between buttons
inline constexpr char kLabelToggle = '~';

// The cells a label takes: its bytes up to the NUL or the 20th, without the ~ marks.
int LabelCells(std::string_view label);

// A button as the user interface starts with it; the control file may replace Yes, No and
// Cancel, never OK.
struct BuiltInButton {
  int16_t width;
  std::string_view label;
  uint16_t hot_key;  // the upper-case character code of the hot letter
};
inline constexpr BuiltInButton kBuiltInYes = {7, "  ~Y~es  ", 'Y'};
inline constexpr BuiltInButton kBuiltInNo = {6, "  ~N~o  ", 'N'};
inline constexpr BuiltInButton kBuiltInCancel = {8, " ~C~ancel ", 'C'};
inline constexpr BuiltInButton kBuiltInOk = {6, "  ~O~K  ", 'O'};

// A message box: a framed, shadowed window as wide as its widest text line (or its button row)
// and a blank on each side, at most 76 wide and 20 high.
inline constexpr int kMaxBoxWidth = 76;
inline constexpr int kMaxBoxHeight = 20;
inline constexpr int kBoxFrameAndShadow = 3;
static_assert(3 * (kMaxButtonWidth + kButtonSpacing) <= kMaxBoxWidth - kBoxFrameAndShadow,
              "the widest Yes, No and Cancel buttons fit inside the widest box");

struct BoxSize {
  int16_t width = 0;
  int16_t height = 0;
};

// The size of a box for a NUL-terminated text. button_row_width is the sum of the buttons'
// widths plus kButtonSpacing for each; buttons says whether there is a button row at all.
BoxSize MeasureBox(const char* text, int button_row_width, bool buttons);

}  // namespace os
