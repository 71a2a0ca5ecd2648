#pragma once
// The program's start: the user interface comes up, the exit handler goes onto the exit chain,
// the three standing windows open (title banner, status line, body), and the control file
// beside the executable is loaded and checked before the install sequence runs.

#include <cstdint>
#include <string>

#include "ui/window.h"

namespace driver {

// The standing windows, kept for the whole run.
struct StandingWindows {
  uint16_t title = 0;
  uint16_t status_line = 0;  // every status text of the install sequence goes here
  uint16_t body = 0;         // the current window when start-up hands over
};

StandingWindows& Standing();

// Start-up up to the end of the run, for the executable at executable_path (a host path):
// brings the interface up, opens the standing windows, loads and checks the control file beside
// it (companion_files.h) and runs install_sequence, or shows the box that says why it cannot.
// Returns when the run is to end; the caller ends it (the exit handler then closes the
// interface).
void StartUp(const std::string& executable_path, void (*install_sequence)());

// The program's entry: StartUp for the running executable and RunInstallation, then the end
// of the run with exit code 0. Never returns.
[[noreturn]] void Entry();

}  // namespace driver
