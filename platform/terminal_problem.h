#pragma once
// Why the terminal back end cannot start, told to the user in one line. Not for use outside
// platform/ and the program entry.

#include <string>

namespace platform {

// One line (no "qinstall:" prefix, no newline) that says what is missing and what to do: no
// terminal at all, TERM not set, no description of $TERM in the terminal database, or a
// terminal type that cannot place the cursor. Asks the terminal database; changes nothing.
std::string TerminalProblem();

}  // namespace platform
