#pragma once
// qpack's last word on a fatal runtime error. The archive reader and the extraction engine end
// the process through the runtime (platform/runtime.h) when the system reports an error they
// cannot carry on from, or memory runs out; the installer shows a box then. qpack prints one
// line instead, `qpack: COMMAND: 'FILE': CAUSE (runtime error N)`, and ends with its own failure
// code. The runtime has removed every file in progress by then (qpack's temporary files and
// staging directories included), and ending signals do the same (platform/ending_signals.h).

#include <cstdint>
#include <ostream>
#include <string>

namespace tools {

// Puts qpack's exit procedure on the runtime's exit chain; the line goes to err. Once.
void InstallFatalReport(std::ostream& err);

// What a command is working on while it lives, for the line: the command's words ("l",
// "bin verify") and the file it reads (empty when it reads none). Scopes nest; the innermost
// one is named, and the one before it again once it ends.
class FatalScope {
 public:
  FatalScope(std::string command, std::string file);
  ~FatalScope();
  FatalScope(const FatalScope&) = delete;
  FatalScope& operator=(const FatalScope&) = delete;

 private:
  std::string kept_command_;
  std::string kept_file_;
};

// The line for a fatal runtime error of number while command works on file (no line end).
std::string FatalErrorLine(const std::string& command, const std::string& file, int32_t number);

}  // namespace tools
