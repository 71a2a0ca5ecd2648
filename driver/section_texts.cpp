/*
 * Turns control-file sections into what the install screens show. Status texts go to the
 * status-line window held by Standing(). Message sections become MessageBox calls whose title and
 * text come from the section, and FailWithBox adds the end of the run.
 */
#include "driver/section_texts.h"

#include <string>

#include "control/sections.h"
#include "driver/install_state.h"
#include "driver/startup.h"
#include "ui/colour_schemes.h"
#include "ui/markup_text.h"
#include "ui/message_box.h"

namespace driver {

void ShowStatus(const os::ShortString& text) {
  // The stored window handle is narrowed to the byte that WriteStatus takes.
  ui::WriteStatus(static_cast<uint8_t>(Standing().status_line), text);
}

void ShowStatusSection(const os::ShortString& name) {
  ShowStatus(control::ReadStatusSection(name).text.text);
}

int16_t SectionBox(const os::ShortString& name, uint8_t scheme, const ui::ButtonSet* buttons,
                   int16_t default_value) {
  const control::MessageSection message = control::ReadMessageSection(name);
  std::string text = message.text.text.str();  // NUL-terminated; a NUL in the token ends it
  return ui::MessageBox(scheme, message.title.text, text.c_str(), buttons, default_value);
}

void FailWithBox(const os::ShortString& name) {
  const ui::ButtonSet ok = ui::OkButtons();
  SectionBox(name, ui::kSchemeError, &ok, 0);
  // EndRun comes only after SectionBox has returned, so the error box is drawn before the run
  // ends.
  EndRun();
}

}  // namespace driver
