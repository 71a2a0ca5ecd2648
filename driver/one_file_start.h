#pragma once
// The first thing every run that reads the package does (the full-screen installer, an
// unattended installation, --check, --list): when the program file is a one-file installer, its
// trailer's lengths and SHA-256 digests are checked over the whole file, before the terminal is
// taken over and before anything is written. A file cut short or changed anywhere (a broken
// download) ends the run with one line on standard error and exit code kExitPackage.

#include <ostream>
#include <string>

#include "archive/one_file_layout.h"

namespace driver {

// Checks the program file at executable. A sound one-file installer or a plain program (its
// companions beside it; also a program file that cannot be read, whose companions may still be)
// comes back to be run; for a damaged one the line "qinstall: FILE: TEXT" goes to err and
// OneFileRefused is true.
archive::OneFile CheckOwnFile(const std::string& executable, std::ostream& err);
bool OneFileRefused(const archive::OneFile& found);

}  // namespace driver
