#include "driver/control_errors.h"

#include "control/control_file.h"
#include "platform/runtime.h"
#include "ui/buttons.h"
#include "ui/colour_schemes.h"
#include "ui/message_box.h"

namespace driver {

namespace {

// Two centred lines; the line break is LF then CR.
constexpr char kCorruptText[] =
    "\x03"
    "Controlfile is corrupt\x0A\x0D\x03"
    "Can't continue";

}  // namespace

void ShowCorruptControlFile(const os::ShortString& /*section_name*/) {
  ui::MessageBox(ui::kSchemeError, "Error", kCorruptText, ui::OkButtons(), 0);
  platform::Halt(0);
}

void ConnectControlErrors() {
  control::Control().missing_section = ShowCorruptControlFile;
}

}  // namespace driver
