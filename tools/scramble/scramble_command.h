#pragma once
// qpack scramble IN OUT: the installer's keystream over a whole file (scrambling and
// descrambling are the same operation).

#include <ostream>
#include <string>
#include <vector>

#include "tools/qpack/command_words.h"

namespace tools {

// words: the command line as its row of the command table reads it.
int RunScrambleCommand(const CommandWords& words, std::ostream& out, std::ostream& err);

}  // namespace tools
