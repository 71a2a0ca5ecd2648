#include "driver/licence_screen.h"

#include "control/sections.h"
#include "driver/install_state.h"
#include "driver/section_texts.h"
#include "driver/window_placement.h"
#include "driver/window_room.h"
#include "ui/colour_schemes.h"
#include "ui/markup_text.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"
#include "ui/window_text_channel.h"

namespace driver {

void ShowLicence() {
  control::SectionCursor cursor = control::FindSection("Lizenz");
  const int32_t width = control::NextNumber(cursor);
  const int32_t height = control::NextNumber(cursor);
  const int32_t count = control::NextNumber(cursor);
  const ui::WindowRect rect = DialogueRect(width, height, kCentredRowBase);
  ui::Delay(kLogoPauseMs);
  ui::OpenWindow(rect, ui::kStyleFrameShadow, ui::kSchemeNotice);
  const int32_t lines = RowsShown(count);  // one line per row of the window
  ui::WriteTextAt(0, 0, control::NextToken(cursor));
  ShowStatus(control::NextToken(cursor));
  for (int32_t i = 1; i <= lines; ++i) {
    ui::SetCursor(1, static_cast<int16_t>(i));
    ui::Write(control::NextToken(cursor));  // through the standard output, at the cursor
  }
  ui::Delay(kLicencePauseMs);
  while (ui::KeyWaiting())
    ui::ReadKey();

  ShowStatusSection("Close");
  ui::Beep(kAcceptBeepHz, kAcceptBeepMs);
  if (ui::ReadKey() != ui::kKeyF2) EndRun();
  ShowStatus("");
  ui::CloseWindow();
}

}  // namespace driver
