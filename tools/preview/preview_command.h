#pragma once
// `qpack preview FILE.HLP [FILE.BIN] [--screen NAME] [--html FILE] [--list] [--plain]`: every
// screen an installation with this control file and package can show, drawn by the installer's
// own code on a headless screen with scripted keys, writing no file (preview_run.h). Shown on
// the terminal in colour, or written as one HTML page.

#include <ostream>
#include <string>
#include <vector>

#include "tools/qpack/command_words.h"

namespace tools {

int RunPreviewCommand(const CommandWords& words, std::ostream& out, std::ostream& err);

}  // namespace tools
