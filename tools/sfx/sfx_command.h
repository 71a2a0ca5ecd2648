#pragma once
// qpack sfx [--stub FILE] CONTROL.HLP PACKAGE.BIN OUTPUT: the one-file installer. OUTPUT is a copy
// of the static qinstall (the one beside the running qpack, or FILE) with the control file and
// the package archive appended, behind a leader and followed by a trailer that gives their
// offsets, lengths and SHA-256 digests (archive/one_file_layout.h). The inputs are checked as
// the installer would load them first (the control file's version line, the package's signature
// and groups); a stub that already carries a package, or has bytes behind its program image, is
// refused; a dynamically linked stub is warned of. OUTPUT is written under a temporary name
// beside it and renamed when complete, with mode 0755 less the umask. Every file is read and
// written in pieces: memory stays flat whatever the package's size.

#include <ostream>
#include <string>
#include <vector>

#include "tools/qpack/command_words.h"

namespace tools {

// words: the command line as its row of the command table reads it.
int RunSfxCommand(const CommandWords& words, std::ostream& out, std::ostream& err);

}  // namespace tools
