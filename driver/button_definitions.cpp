#include "driver/button_definitions.h"

#include <algorithm>

#include "control/sections.h"
#include "ui/buttons.h"

namespace driver {

namespace {

os::ShortString Cut(const os::ShortString& text, std::size_t length) {
  return os::ShortString(text.view().substr(0, length));
}

// A token as a NUL-terminated text: its bytes up to the first NUL, if it holds one.
std::string NulText(const os::ShortString& token) {
  std::string text = token.str();
  return text.substr(0, text.find('\0'));
}

}  // namespace

DefinedTexts& DriverTexts() {
  static DefinedTexts texts;
  return texts;
}

void ResetDriverTexts() {
  DriverTexts() = DefinedTexts{};
}

void LoadButtonDefinitions() {
  control::SectionCursor cursor = control::FindSection("ButDef");
  ui::ButtonsState& buttons = ui::Buttons();
  for (ui::Button* button : {&buttons.yes, &buttons.no, &buttons.cancel}) {
    const int32_t width = control::NextNumber(cursor);
    ui::SetButtonLabel(*button, NulText(control::NextToken(cursor)).c_str());
    // A width that disagrees with the label would push the buttons over each other and over
    // the box's frame: it is at least the label's cells and at most what a box can hold.
    button->width = static_cast<int16_t>(
        std::clamp<int32_t>(width, ui::LabelCells(*button), ui::kMaxButtonWidth));
    button->hot_key = static_cast<uint16_t>(control::NextNumber(cursor));
  }
  ui::UiTextsState& texts = ui::UiTexts();
  ui::SetUiText(texts.abort_question, NulText(control::NextToken(cursor)).c_str());
  texts.help_title = Cut(control::NextToken(cursor), ui::kHelpTitleLength);
  ui::SetUiText(texts.no_help_text, NulText(control::NextToken(cursor)).c_str());
  DefinedTexts& own = DriverTexts();
  ui::SetUiText(own.help_missing, NulText(control::NextToken(cursor)).c_str());
  own.toggle_off = Cut(control::NextToken(cursor), kToggleTextLength);
  own.toggle_on = Cut(control::NextToken(cursor), kToggleTextLength);
}

}  // namespace driver
