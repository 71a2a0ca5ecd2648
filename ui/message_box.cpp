/*
 * Shows a message box. MessageBox parks the help hook on NoHelp, measures the text and buttons,
 * opens a centred framed window, and writes the title and the text. It then runs the button row,
 * or waits out a timed notice and closes. The help hook and HelpActive are put back before it
 * returns, and UiTexts builds its texts on first use.
 */
#include "ui/message_box.h"

#include <algorithm>
#include <cstring>

#include "ui/colour_schemes.h"
#include "ui/markup_text.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr int kScreenWidthPlusTwo = 82;   // centring of the box with its shadow on 80 columns
constexpr int kScreenHeightPlusTwo = 27;  // and on 25 rows

UiTextsState StartTexts() {
  UiTextsState t;
  SetUiText(t.abort_question,
            "\x03"
            "Do you want abbort this session ?");
  SetUiText(t.no_help_text, "\x03~No help available");
  t.help_title = os::ShortString(os::kBuiltInHelpTitle);
  return t;
}

}  // namespace

UiTextsState& UiTexts() {
  static UiTextsState state = StartTexts();
  return state;
}

void ResetUiTexts() {
  UiTexts() = StartTexts();
}

void SetUiText(std::array<char, kUiTextBytes>& destination, const char* text) {
  // Filling with NUL first keeps the result NUL-terminated whatever length is copied.
  destination.fill('\0');
  std::size_t n = std::min<std::size_t>(std::strlen(text), kUiTextCharacters);
  std::memcpy(destination.data(), text, n);
}

BoxSize MeasureMessageBox(const char* text, const ButtonSet* buttons) {
  return os::MeasureBox(text, buttons != nullptr ? ButtonRowWidth(*buttons) : 0,
                        buttons != nullptr);
}

int16_t MessageBox(uint8_t scheme, const os::ShortString& title, const char* text,
                   const ButtonSet* buttons, int16_t default_value) {
  ScreenKeyboardState& keyboard = ScreenKeyboard();
  const HelpProc kept_hook = keyboard.help_hook;
  const uint8_t kept_active = keyboard.help_active;
  keyboard.help_hook = NoHelp;
  keyboard.help_active = 0;

  const BoxSize size = MeasureMessageBox(text, buttons);
  WindowRect rect;
  rect.width = size.width;
  rect.height = size.height;
  // Centred with room for the shadow: a box 40 wide gets column (82-40)/2 = 21, and one 9 high
  // gets row (27-9)/2 = 9.
  rect.column = static_cast<int16_t>((kScreenWidthPlusTwo - size.width) / 2);
  rect.row = static_cast<int16_t>((kScreenHeightPlusTwo - size.height) / 2);
  OpenWindow(rect, kStyleFrameShadow, scheme);

  if (!title.empty()) {
    os::ShortString heading;
    // Centre and toggle 4 put the title in the middle of the frame's top row in A4.
    heading += static_cast<char>(os::kMarkupCentre);
    heading += static_cast<char>(os::kMarkupToggle4);
    heading += ' ';
    heading += title.view();
    heading += ' ';
    WriteTextAt(1, 0, heading);
  }
  SetCursor(1, 1);
  WriteText(text, TextLength(text));

  int16_t result = 0;
  if (buttons != nullptr) {
    // The buttons take the last inner row of the box.
    result = ChooseButton(static_cast<int16_t>(CurrentWindow()->inner_height - 1), *buttons,
                          default_value);
    CloseWindow();
  } else if (default_value > 0) {
    Delay(static_cast<uint32_t>(default_value));
    CloseWindow();
    // Keys typed while the notice showed are read and dropped.
    while (KeyWaiting())
      ReadKey();
  }

  keyboard.help_hook = kept_hook;
  keyboard.help_active = kept_active;
  return result;
}

void NoHelp(KeyCode /*key*/) {
  UiTextsState& texts = UiTexts();
  MessageBox(kSchemeNotice, texts.help_title, texts.no_help_text.data(), OkButtons(), 0);
}

}  // namespace ui
