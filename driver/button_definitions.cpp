#include "driver/button_definitions.h"

#include <algorithm>

#include <utility>

#include "control/button_layout.h"
#include "ui/buttons.h"

namespace driver {

namespace {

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
  const control::ButtonDefinitionsLayout read = control::ReadButtonDefinitionsLayout();
  ui::ButtonsState& buttons = ui::Buttons();
  for (const auto& [button, layout] :
       {std::pair{&buttons.yes, &read.yes}, std::pair{&buttons.no, &read.no},
        std::pair{&buttons.cancel, &read.cancel}}) {
    ui::SetButtonLabel(*button, NulText(layout->label.text).c_str());
    // A width that disagrees with the label would push the buttons over each other and over
    // the box's frame: it is at least the label's cells and at most what a box can hold.
    button->width = static_cast<int16_t>(
        std::clamp<int32_t>(layout->width.value, ui::LabelCells(*button), ui::kMaxButtonWidth));
    button->hot_key = static_cast<uint16_t>(layout->hot_key.value);
  }
  ui::UiTextsState& texts = ui::UiTexts();
  ui::SetUiText(texts.abort_question, NulText(read.abort_question.text).c_str());
  texts.help_title = control::CutText(read.help_title.text, ui::kHelpTitleLength);
  ui::SetUiText(texts.no_help_text, NulText(read.no_help.text).c_str());
  DefinedTexts& own = DriverTexts();
  ui::SetUiText(own.help_missing, NulText(read.help_missing.text).c_str());
  own.toggle_off = control::CutText(read.toggle_off.text, kToggleTextLength);
  own.toggle_on = control::CutText(read.toggle_on.text, kToggleTextLength);
}

}  // namespace driver
