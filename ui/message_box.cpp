#include "ui/message_box.h"

#include <algorithm>
#include <cstring>

#include "ui/colour_schemes.h"
#include "ui/markup_text.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr int kScreenWidthPlusTwo = 82;     // centring of the box with its shadow on 80 columns
constexpr int kScreenHeightPlusTwo = 27;    // and on 25 rows
constexpr int kBoxExtraWidth = 5;           // frame, shadow and a blank on each side of the text
constexpr int kBoxExtraRowsButtons = 6;     // frame, shadow, an empty row, buttons, their shadow
constexpr int kBoxExtraRowsPlain = 3;       // frame and shadow
constexpr uint8_t kLastControlByte = 0x1F;  // control bytes take no width in a box

UiTextsState StartTexts() {
  UiTextsState t;
  SetUiText(t.abort_question,
            "\x03"
            "Do you want abbort this session ?");
  SetUiText(t.no_help_text, "\x03~No help available");
  t.help_title = "Help";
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
  destination.fill('\0');
  std::size_t n = std::min<std::size_t>(std::strlen(text), kUiTextCharacters);
  std::memcpy(destination.data(), text, n);
}

BoxSize MeasureMessageBox(const char* text, const ButtonSet* buttons) {
  int width = buttons != nullptr ? ButtonRowWidth(*buttons) : 0;
  int rows = 1;
  int line = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const uint8_t b = static_cast<uint8_t>(*p);
    if (b == os::kMarkupReturn) {
      width = std::max(width, line);
      line = 0;
    } else if (b == os::kMarkupLineFeed) {
      ++rows;
    } else if (b > kLastControlByte && !os::IsColourToggle(b)) {
      ++line;
    }
  }
  width = std::max(width, line);
  int box_width = std::min(width + kBoxExtraWidth, kMaxBoxWidth);
  int box_height = std::min(rows + (buttons != nullptr ? kBoxExtraRowsButtons : kBoxExtraRowsPlain),
                            kMaxBoxHeight);
  return {static_cast<int16_t>(box_width), static_cast<int16_t>(box_height)};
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
  rect.column = static_cast<int16_t>((kScreenWidthPlusTwo - size.width) / 2);
  rect.row = static_cast<int16_t>((kScreenHeightPlusTwo - size.height) / 2);
  OpenWindow(rect, kStyleFrameShadow, scheme);

  if (!title.empty()) {
    os::ShortString heading;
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
    result = ChooseButton(static_cast<int16_t>(CurrentWindow()->inner_height - 1), *buttons,
                          default_value);
    CloseWindow();
  } else if (default_value > 0) {
    Delay(static_cast<uint32_t>(default_value));
    CloseWindow();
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
