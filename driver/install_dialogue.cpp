#include "driver/install_dialogue.h"

#include "archive/package_check.h"
#include "archive/package_format.h"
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
#include "os/file_services.h"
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

// Loads, descrambles and checks the package archive; ends the run with NoBin or BadBin.
void LoadPackage() {
  InstallState& state = Install();
  const std::string executable =
      state.executable_path.empty() ? platform::ExecutablePath() : state.executable_path;
  if (state.package != nullptr) {  // a sequence run again in the same process (tests)
    os::MemFree(state.package);
    state.package = nullptr;
    state.package_size = 0;
  }
  // A large package takes a while to read and descramble: the terminal shows the status line
  // that says so (RdBin) and the logo meanwhile, not a screen still empty.
  platform::VideoFlush();
  uint8_t* block = nullptr;
  const int32_t size = Storage().load_package(executable, block);
  if (size < 0) FailWithBox("NoBin");
  state.package = block;
  state.package_size = size;
  const bool sound = archive::HasPackageSignature(block, size) &&
                     archive::CheckPackageGroups(block, size).fault == archive::PackageFault::kNone;
  if (!sound) FailWithBox("BadBin");
  state.read_offset = archive::kPackageSignatureSize;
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
