#pragma once
// qinstall --check and --list: what a package holds and whether it is sound, without a terminal
// and without writing anything. Both read the control file and the package archive where the
// installation would (inside a one-file installer, or beside qinstall), after the program's start
// has checked a one-file installer's digests (driver/one_file_start.h).
//
// --check: the one-file installer's parts with their sizes and SHA-256 digests, the control
// file's version line, and the package archive's groups and every inner archive's blocks walked
// as the installation walks them. Exit 0 when sound; kExitControlFile or kExitPackage
// (driver/command_line.h) with one line on standard error otherwise.
//
// --list: the components as --components names them (from the path form's fields, with the
// form's default), then each group: its component, the directory it goes into, and the names
// and sizes of the files its inner archive holds.

#include <ostream>
#include <string>

#include "archive/one_file_layout.h"

namespace driver {

// found: what the start found about the executable (a sound one-file installer, or a plain
// program whose companions lie beside it).
int RunCheck(const std::string& executable, const archive::OneFile& found, std::ostream& out,
             std::ostream& err);
int RunList(const std::string& executable, std::ostream& out, std::ostream& err);

}  // namespace driver
