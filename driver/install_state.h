#pragma once
// What the install sequence carries from screen to screen: the open package archive, the
// component switches and the target directory chosen on the path form, the help topic of the
// current field. (The driver's texts from ButDef are in button_definitions.h.)
// One process-wide record, so that tests can run the whole sequence many times in one process.

#include <cstdint>
#include <string>

#include "archive/package_install.h"
#include "archive/package_reader.h"
#include "control/form_layout.h"
#include "os/short_string.h"

namespace driver {

using control::kHelpTopicLength;

struct InstallState {
  // The program (a host path) whose companion .BIN is installed; empty: the running executable.
  // Tests set it.
  std::string executable_path;

  // The package archive, open once loaded: its file and its group table, not its bytes (each
  // group is read from the file when it is installed).
  archive::PackageFile package;

  archive::ComponentFlags components{};  // flag 0 is always on
  os::ShortString target_directory;      // TargetDirectory: upper case, ends with "\"
  os::ShortString help_topic;            // HelpTopic: the help section F1 shows; empty: none
};

InstallState& Install();

// Back to the start values (the package file is closed). For tests.
void ResetInstallState();

// Ends the run from inside the install sequence: every cancel and every failure of the
// sequence ends with exit code 0 through the exit chain.
[[noreturn]] void EndRun();

}  // namespace driver
