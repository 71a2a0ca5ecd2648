#pragma once
// The installation without a terminal (qinstall --target DIR --accept-licence): the same control
// file and package beside the executable, the same package check, the same walk over the groups
// (archive/package_install.h) with the same directories, dates, documentation export and
// clean-up on a failure as the full-screen run, but nothing drawn and no pause. It never opens
// the screen: standard input and output may be pipes and TERM may be unset.
//
// The components are the form's defaults from the control file (section IPath: bit 0 of each
// field's low number; field 6 is the directory, whose bit gives component 6) unless the command
// line switches some (driver/command_line.h). DIR is a host path of any length the system
// allows, in UTF-8, taken as its bytes stand and made as needed; everything below it is reached
// from its handle, as in the full-screen run. Nothing is written anywhere but below DIR.
//
// Standard output gets one line per group, installed or skipped, and a last line with the
// result; without --accept-licence it gets the licence text instead. Standard error gets the
// failure texts of the control file's boxes (CrErr, WrErr, UnpErr, NoBin, BadBin) as plain text,
// with the file that failed. The exit codes are those of command_line.h.

#include <ostream>
#include <string>

#include "driver/command_line.h"

namespace driver {

// Runs the unattended installation for the executable at executable_path (a host path) and
// returns its exit code. A control file that lacks a section, and a fatal runtime error, end the
// process from inside (exit codes kExitControlFile and the error number); the group's staging
// directory is removed on those ways out too (platform/files_in_progress.h).
int RunUnattended(const CommandLine& command, const std::string& executable_path, std::ostream& out,
                  std::ostream& err);

}  // namespace driver
