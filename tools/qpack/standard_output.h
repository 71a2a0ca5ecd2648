#pragma once
// "-" for a command's one output file: the command writes a private temporary file, which is
// copied to standard output once the command has succeeded, so that every command keeps its
// one way of writing (under a temporary name, renamed when whole) and a failed command writes
// nothing to standard output. Its summary line ("OUT: 3 groups, ...") is left out there, since
// standard output carries the file.

#include <ostream>
#include <string_view>

#include "tools/qpack/command_table.h"

namespace tools {

inline constexpr std::string_view kStandardOutputWord = "-";

// Runs command with words, its output operand "-", writing the file to out.
int RunToStandardOutput(const QpackCommand& command, CommandWords words, std::ostream& out,
                        std::ostream& err);

}  // namespace tools
