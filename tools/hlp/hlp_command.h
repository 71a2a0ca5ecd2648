#pragma once
// qpack hlp: control files for authors.
//   qpack hlp build [--no-check] SRC OUT.HLP   convert a UTF-8 source and scramble it (the check
//                                               runs first and refuses errors)
//   qpack hlp check SRC|FILE.HLP               everything that would break a screen
//   qpack hlp dump FILE.HLP                    the descrambled text as UTF-8
//   qpack hlp sections FILE.HLP                every section header and its offset

#include <ostream>
#include <string>
#include <vector>

#include "tools/qpack/command_words.h"

namespace tools {

// The entries of the command table's rows (tools/qpack/command_table.cpp).
int RunHlpBuildCommand(const CommandWords& words, std::ostream& out, std::ostream& err);
int RunHlpCheckCommand(const CommandWords& words, std::ostream& out, std::ostream& err);
int RunHlpDumpCommand(const CommandWords& words, std::ostream& out, std::ostream& err);
int RunHlpSectionsCommand(const CommandWords& words, std::ostream& out, std::ostream& err);

}  // namespace tools
