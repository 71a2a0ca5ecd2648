#pragma once
// qpack doc build SRC OUT: a scrambled documentation source from UTF-8 text.

#include <ostream>
#include <string>
#include <vector>

namespace tools {

// args: what follows "doc" on the command line.
int RunDocCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The command itself, for tests.
int DocBuild(const std::string& source_path, const std::string& output_path, std::ostream& out,
             std::ostream& err);

}  // namespace tools
