#pragma once
// Paths and texts put into a command line that a POSIX shell reads (popen, system, a command
// typed into a tmux pane). A checkout may lie in any folder, its path holding blanks, quotes,
// `$`, backslashes or non-ASCII letters: each goes in as one word, taken literally.

#include <string>
#include <string_view>

namespace shell_quote {

// text as one single-quoted word: inside single quotes every byte stands for itself, and a quote
// ends the quoting, is written escaped and starts it again.
inline std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace shell_quote
