#pragma once
// Buttons: the four built-in buttons, the button sets the message box offers, one button drawn
// with its shadow, and the button row with its keys.
//
// A label is NUL-terminated; a ~ in it toggles the hot-letter colour and takes no cell. The
// width is the number of cells the label takes. Colours come from scheme 5: A0 label and A1 hot
// letter when not selected, A2 and A3 when selected.

#include <array>
#include <cstdint>

#include "os/text_measures.h"

namespace ui {

// The label's room, the widest button and the spacing of a button row (os/text_measures.h).
using os::kButtonLabelBytes;
using os::kButtonLabelCharacters;
using os::kButtonSpacing;
using os::kMaxButtonWidth;
inline constexpr int kButtonSetEntries = 6;          // at most five buttons and the end mark
inline constexpr uint8_t kButtonShadowSide = 0xDC;   // lower half block, right of the label
inline constexpr uint8_t kButtonShadowBelow = 0xDF;  // upper half block, under the label

struct Button {
  int16_t width = 0;
  std::array<char, kButtonLabelBytes> label{};
  uint16_t hot_key = 0;  // upper-case character code of the hot letter
};

// The built-in buttons; the control file may replace Yes, No and Cancel.
struct ButtonsState {
  Button yes;
  Button no;
  Button cancel;
  Button ok;
};

ButtonsState& Buttons();
// The built-in values back. For tests.
void ResetButtons();
// Sets a button's label, cut to 20 characters.
void SetButtonLabel(Button& button, const char* label);
// The number of cells the button's label takes: its bytes without the ~ marks.
int LabelCells(const Button& button);

// Buttons in order (index 0 leftmost), ended by nullptr.
using ButtonSet = std::array<const Button*, kButtonSetEntries>;

ButtonSet YesNoButtons();
ButtonSet YesNoCancelButtons();
ButtonSet YesCancelButtons();
ButtonSet OkCancelButtons();
ButtonSet OkButtons();

// The number of buttons before the end mark.
int ButtonCount(const ButtonSet& buttons);
// The sum of the widths plus 4 for each button.
int ButtonRowWidth(const ButtonSet& buttons);

// Draws one button at offset (column, row) of the current window: its label cells, a half
// block on its right and a row of half blocks under it, both black on the window's background.
void DrawButton(int16_t column, int16_t row, const Button& button, bool selected);
// Draws the button row centred on offset row and lets the user pick: Enter takes the current
// button, a hot key takes its button at once, Left/Right/Tab move. Returns the index, or -1
// for Esc. REQUIRES: a current window.
int16_t ChooseButton(int16_t row, const ButtonSet& buttons, int16_t default_index);

}  // namespace ui
