/*
 * Brings the installer up in a fixed order. The screen opens, the exit handler and F1 help hook
 * are set, and control errors are connected. Then the title, status-line and body windows open
 * before the control file is loaded. Standing() keeps those window handles for the other install
 * screens. Only a loaded control file leads on to the install sequence; a failed load shows an
 * error box and StartUp returns.
 */
#include "driver/startup.h"

#include "control/control_file.h"
#include "driver/companion_files.h"
#include "driver/control_errors.h"
#include "driver/exit_handler.h"
#include "driver/help_screen.h"
#include "driver/install_dialogue.h"
#include "driver/install_storage.h"
#include "driver/title_banner.h"
#include "driver/window_placement.h"
#include "platform/executable_path.h"
#include "platform/runtime.h"
#include "ui/buttons.h"
#include "ui/colour_schemes.h"
#include "ui/markup_text.h"
#include "ui/message_box.h"
#include "ui/screen_keyboard.h"
#include "ui/screen_session.h"
#include "ui/window.h"

namespace driver {

namespace {

constexpr char kCannotReadText[] =
    "\x03"
    "Can't read helpfile.";
constexpr char kWrongVersionText[] =
    "\x03"
    "Illegal version of helpfile.";

void ShowStartupError(const char* text) {
  ui::MessageBox(ui::kSchemeError, "Error", text, ui::OkButtons(), 0);
}

}  // namespace

// A function-local static, made on the first call, so every caller shares the same handles.
StandingWindows& Standing() {
  static StandingWindows windows;
  return windows;
}

void StartUp(const std::string& executable_path, void (*install_sequence)()) {
  ui::OpenScreen();
  InstallExitHandler();
  // F1 shows the help screen for the whole run (a message box lends the hook to its own help).
  ui::HelpHook() = ShowHelp;
  ConnectControlErrors();

  StandingWindows& windows = Standing();
  windows.title =
      ui::OpenWindow(ToWindowRect(control::kTitleRect), ui::kStyleFrame, ui::kSchemeTitle);
  // Written while the freshly opened title window is the current one.
  ui::WriteTextAt(1, 1, TitleBanner());
  windows.status_line = ui::OpenWindow(ToWindowRect(control::kStatusRect), ui::kStylePlainLine,
                                       ui::kSchemeStatusLine);
  windows.body = ui::OpenWindow(ToWindowRect(control::kBodyRect), ui::kStylePlain, ui::kSchemeBody);

  switch (Storage().load_control_file(executable_path)) {
    case control::ControlLoadResult::kCannotRead:
      ShowStartupError(kCannotReadText);
      return;
    case control::ControlLoadResult::kWrongVersion:
      ShowStartupError(kWrongVersionText);
      return;
    case control::ControlLoadResult::kLoaded:
      install_sequence();
      return;
  }
}

void Entry() {
  StartUp(platform::ExecutablePath(), RunInstallation);
  // Reached whatever StartUp's outcome was, so every start-up ends with exit code 0.
  platform::Halt(0);
}

}  // namespace driver
