// qinstall: the installer's program entry on a real terminal.

#include <cstdio>

#include "driver/startup.h"
#include "platform/runtime.h"
#include "platform/terminal_problem.h"
#include "platform/video.h"

namespace {

constexpr int kNoTerminalExitCode = 1;

}  // namespace

int main() {
  platform::IgnoreFileSizeSignal();
  if (!platform::VideoOpen(platform::VideoBackend::kTerminal)) {
    std::fprintf(stderr, "qinstall: %s\n", platform::TerminalProblem().c_str());
    return kNoTerminalExitCode;
  }
  driver::Entry();
}
