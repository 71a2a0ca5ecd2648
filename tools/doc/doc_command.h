#pragma once
// qpack doc build SRC OUT: a scrambled documentation source from UTF-8 text.

#include <ostream>
#include <string>
#include <vector>

#include "tools/qpack/command_words.h"

namespace tools {

// The entry of the command table's row (tools/qpack/command_table.cpp).
int RunDocBuildCommand(const CommandWords& words, std::ostream& out, std::ostream& err);

// The command itself, for tests.
int DocBuild(const std::string& source_path, const std::string& output_path, std::ostream& out,
             std::ostream& err);

}  // namespace tools
