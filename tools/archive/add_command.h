#pragma once
// qpack a: writes an inner archive on its own from files on disk, for checks with other readers
// and for authors who want one archive without a package around it.
//
//   qpack a [--level store|fast|normal|best] [--solid] ARCHIVE FILE...
//
// Each FILE becomes one entry named by its base name, in the order given, packed at the level
// (normal by default; an entry that packing does not make smaller is stored); --solid makes
// the entries one solid stream (then every entry is packed and empty ones come last, see
// tools/archive/archive_packer.h). The archive is replaced when it exists. One line per entry
// tells its sizes and ratio. Exit codes as for every qpack command.

#include <ostream>
#include <string>
#include <vector>

#include "tools/qpack/command_words.h"

namespace tools {

int RunAddCommand(const CommandWords& words, std::ostream& out, std::ostream& err);

}  // namespace tools
