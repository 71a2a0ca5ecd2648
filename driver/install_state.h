#pragma once
// What the install sequence carries from screen to screen: the loaded package archive, the
// component switches and the target directory chosen on the path form, the help topic of the
// current field. (The driver's texts from ButDef are in button_definitions.h.)
// One process-wide record, so that tests can run the whole sequence many times in one process.

#include <cstdint>
#include <string>

#include "archive/package_install.h"
#include "control/form_layout.h"
#include "os/short_string.h"

namespace driver {

using control::kHelpTopicLength;

struct InstallState {
  // The program (a host path) whose companion .BIN is installed; empty: the running executable.
  // Tests set it.
  std::string executable_path;

  // The package archive, descrambled, held until the process ends once loaded.
  uint8_t* package = nullptr;
  int32_t package_size = 0;
  int32_t read_offset = 0;  // where the next package group starts

  archive::ComponentFlags components{};  // flag 0 is always on
  os::ShortString target_directory;      // TargetDirectory: upper case, ends with "\"
  os::ShortString help_topic;            // HelpTopic: the help section F1 shows; empty: none
};

InstallState& Install();

// Back to the start values (the package block is given back). For tests.
void ResetInstallState();

// Ends the run from inside the install sequence: every cancel and every failure of the
// sequence ends with exit code 0 through the exit chain.
[[noreturn]] void EndRun();

}  // namespace driver
