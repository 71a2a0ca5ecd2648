#pragma once
// qpack scramble IN OUT: the installer's keystream over a whole file (scrambling and
// descrambling are the same operation).

#include <ostream>
#include <string>
#include <vector>

namespace tools {

// args: IN and OUT.
int RunScrambleCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
