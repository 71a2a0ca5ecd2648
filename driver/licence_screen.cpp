/*
 * Shows the licence in a centred framed window once the logo pause is over. The window's size,
 * title, status line and text rows come from the control file's licence layout. Keys typed while
 * the licence stands are thrown away. The next key decides the run: F2 closes the window and
 * returns, and any other key calls EndRun.
 */
#include "driver/licence_screen.h"

#include "control/licence_layout.h"
#include "driver/install_state.h"
#include "driver/section_texts.h"
#include "driver/window_placement.h"
#include "ui/colour_schemes.h"
#include "ui/markup_text.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"
#include "ui/window_text_channel.h"

namespace driver {

void ShowLicence() {
  // One line per text row of the window (control/licence_layout.h).
  const control::LicenceLayout licence = control::ReadLicenceLayout();
  const ui::WindowRect rect =
      DialogueRect(licence.width.value, licence.height.value, kCentredRowBase);
  ui::Delay(kLogoPauseMs);
  ui::OpenWindow(rect, ui::kStyleFrameShadow, ui::kSchemeNotice);
  ui::WriteTextAt(0, 0, licence.title.text);
  ShowStatus(licence.status.text);
  int16_t row = 0;
  for (const control::SectionText& line : licence.lines) {
    ui::SetCursor(1, ++row);
    ui::Write(line.text);  // through the standard output, at the cursor
  }
  // The key queue is drained only after the pause, so a key pressed while the licence was being
  // read can never count as the answer.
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
