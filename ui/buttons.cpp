/*
 * Keeps the four shared dialogue buttons and lets the user pick one from a row drawn in the
 * current window. The buttons live in one function-local static built from the built-in
 * definitions. Button sets are null-terminated arrays of pointers into that static, so
 * ResetButtons refreshes the buttons behind every set without invalidating them. ChooseButton
 * centres the row, redraws it after every key so the highlight follows the selection, and returns
 * an index into the set or -1.
 */
#include "ui/buttons.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/video.h"
#include "ui/colour_schemes.h"
#include "ui/key_codes.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr int kCell = platform::kCellBytes;
constexpr uint8_t kLabelToggle = os::kLabelToggle;
// Clearing this bit folds an ASCII lower-case letter onto its upper-case code, so 'y' matches a
// hot key 'Y'.
constexpr KeyCode kLowerCaseBit = 0x20;

Button MakeButton(const os::BuiltInButton& built_in) {
  Button b;
  b.width = built_in.width;
  SetButtonLabel(b, std::string(built_in.label).c_str());
  b.hot_key = built_in.hot_key;
  return b;
}

ButtonsState StartButtons() {
  // The four buttons follow the field order of ButtonsState: yes, no, cancel, ok.
  return {MakeButton(os::kBuiltInYes), MakeButton(os::kBuiltInNo), MakeButton(os::kBuiltInCancel),
          MakeButton(os::kBuiltInOk)};
}

}  // namespace

ButtonsState& Buttons() {
  // Built on the first call, so the built-in definitions are read only when a button is first
  // needed.
  static ButtonsState state = StartButtons();
  return state;
}

void ResetButtons() {
  Buttons() = StartButtons();
}

void SetButtonLabel(Button& button, const char* label) {
  // The label is cleared first, so a shorter label leaves no bytes of the old one; anything past
  // kButtonLabelCharacters is dropped.
  button.label.fill('\0');
  std::size_t n = std::min<std::size_t>(std::strlen(label), kButtonLabelCharacters);
  std::memcpy(button.label.data(), label, n);
}

int LabelCells(const Button& button) {
  return os::LabelCells(std::string_view(button.label.data(), button.label.size()));
}

ButtonSet YesNoButtons() {
  return {&Buttons().yes, &Buttons().no, nullptr};
}
ButtonSet YesNoCancelButtons() {
  return {&Buttons().yes, &Buttons().no, &Buttons().cancel, nullptr};
}
ButtonSet YesCancelButtons() {
  return {&Buttons().yes, &Buttons().cancel, nullptr};
}
ButtonSet OkCancelButtons() {
  return {&Buttons().ok, &Buttons().cancel, nullptr};
}
ButtonSet OkButtons() {
  return {&Buttons().ok, nullptr};
}

int ButtonCount(const ButtonSet& buttons) {
  int n = 0;
  // Counts up to the first null or to kButtonSetEntries, whichever comes first.
  while (n < kButtonSetEntries && buttons[n] != nullptr)
    ++n;
  return n;
}

int ButtonRowWidth(const ButtonSet& buttons) {
  int width = 0;
  for (int i = 0; i < ButtonCount(buttons); ++i)
    width += buttons[i]->width + kButtonSpacing;
  return width;
}

void DrawButton(int16_t column, int16_t row, const Button& button, bool selected) {
  Window* w = CurrentWindow();
  if (w == nullptr) return;
  const ColourScheme& colours = Scheme(kSchemeButtons);
  const uint8_t normal = selected ? colours.attr[2] : colours.attr[0];
  const uint8_t hot = selected ? colours.attr[3] : colours.attr[1];
  // The shadow keeps only the window scheme's background half of its first attribute.
  const uint8_t shadow = static_cast<uint8_t>(Scheme(w->scheme).attr[0] & 0xF0);
  std::vector<uint8_t> cells;
  bool in_hot = false;
  for (int i = 0; i < kButtonLabelBytes && button.label[i] != '\0'; ++i) {
    const uint8_t b = static_cast<uint8_t>(button.label[i]);
    // The toggle byte is not drawn: each one switches the following characters between the normal
    // and hot-key colours.
    if (b == kLabelToggle) {
      in_hot = !in_hot;
      continue;
    }
    cells.push_back(b);
    cells.push_back(in_hot ? hot : normal);
  }
  cells.push_back(kButtonShadowSide);
  cells.push_back(shadow);
  // Each cell is a character byte followed by an attribute byte, so the cell count is the vector
  // size divided by kCell.
  WriteCellsAt(*w, column, row, cells.data(), static_cast<int>(cells.size() / kCell));
  WriteCellRepeatAt(*w, static_cast<int16_t>(column + 1), static_cast<int16_t>(row + 1),
                    kButtonShadowBelow, shadow, button.width);
}

int16_t ChooseButton(int16_t row, const ButtonSet& buttons, int16_t default_index) {
  // An empty set draws nothing; Enter still takes the default index and Esc still gives -1.
  const int count = ButtonCount(buttons);
  int current = default_index;
  for (;;) {
    Window* w = CurrentWindow();
    if (w == nullptr) return -1;
    // Row width 18 in a window 40 wide starts at column 11.
    int column = (w->full_width - (ButtonRowWidth(buttons) - kButtonSpacing)) / 2;
    for (int i = 0; i < count; ++i) {
      DrawButton(static_cast<int16_t>(column), row, *buttons[i], i == current);
      column += buttons[i]->width + kButtonSpacing;
    }
    const KeyCode key = ReadKey();
    switch (key) {
      case kKeyEnter:
        return static_cast<int16_t>(current);
      case kKeyEsc:
        return -1;
      case kKeyLeft:
        // Left wraps from the first button to the last; Right and Tab wrap from the last back to
        // the first.
        current = current - 1 < 0 ? count - 1 : current - 1;
        break;
      case kKeyRight:
      case kKeyTab:
        current = current + 1 > count - 1 ? 0 : current + 1;
        break;
      default: {
        const KeyCode folded = static_cast<KeyCode>(key & ~kLowerCaseBit);
        int match = -1;
        for (int i = 0; i < count; ++i) {
          // When several buttons share a hot key, the last one wins.
          if (key != kNoKey && buttons[i]->hot_key == folded) match = i;
        }
        if (match >= 0) return static_cast<int16_t>(match);
        break;
      }
    }
  }
}

}  // namespace ui
