#include "driver/install_dialogue.h"

#include "archive/package_reader.h"
#include "control/control_file.h"
#include "control/logo_layout.h"
#include "driver/button_definitions.h"
#include "driver/companion_files.h"
#include "driver/install_state.h"
#include "driver/install_storage.h"
#include "driver/installation_run.h"
#include "driver/licence_screen.h"
#include "driver/path_form.h"
#include "driver/section_texts.h"
#include "platform/executable_path.h"
#include "platform/video.h"
#include "ui/buttons.h"
#include "ui/colour_schemes.h"
#include "ui/markup_text.h"

namespace driver {

namespace {

void ShowLogo() {
  const control::LogoLayout logo = control::ReadLogoLayout();  // one line per body row
  int16_t row = 0;
  for (const control::LogoLine& line : logo.lines) {
    ui::WriteTextAt(static_cast<int16_t>(line.column.value), ++row, line.text.text);
  }
}

// Opens the package archive and checks every group header, as before anything is written; ends
// the run with NoBin or BadBin. The groups' bytes stay in the file until they are installed.
void LoadPackage() {
  InstallState& state = Install();
  const std::string executable =
      state.executable_path.empty() ? platform::ExecutablePath() : state.executable_path;
  // The walk reads one header per group: the terminal shows the status line that says the
  // package is read (RdBin) and the logo meanwhile, not a screen still empty.
  platform::VideoFlush();
  const archive::PackageOpen opened = Storage().open_package(executable, state.package);
  if (opened.fault == archive::PackageOpenFault::kCannotRead ||
      opened.fault == archive::PackageOpenFault::kTooLarge) {
    FailWithBox("NoBin");
  }
  if (opened.fault != archive::PackageOpenFault::kNone) FailWithBox("BadBin");
}

}  // namespace

void RunInstallation() {
  ShowStatusSection("RdBin");
  ShowLogo();
  LoadButtonDefinitions();
  LoadPackage();
  ShowLicence();
  RunPathForm();
  InstallPackage();
}

}  // namespace driver
