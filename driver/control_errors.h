#pragma once
// The box for a control file that lacks a section a screen needs.

#include "os/short_string.h"

namespace driver {

// Shows "Controlfile is corrupt" / "Can't continue" in an error box and ends the run with
// exit code 0. Does not return.
[[noreturn]] void ShowCorruptControlFile(const os::ShortString& section_name);
// Makes ShowCorruptControlFile the control file's missing-section handler.
void ConnectControlErrors();

}  // namespace driver
