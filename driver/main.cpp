// qinstall: the installer's program entry. Without arguments it is the full-screen installer on
// a real terminal; with them it answers --help or --version, or installs without a terminal
// (driver/command_line.h), never touching the screen.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/exit_handler.h"
#include "driver/startup.h"
#include "driver/unattended_install.h"
#include "platform/ending_signals.h"
#include "platform/executable_path.h"
#include "platform/out_of_memory.h"
#include "platform/runtime.h"
#include "platform/terminal_problem.h"
#include "platform/video.h"

namespace {

constexpr int kNoTerminalExitCode = 1;

// Everything but the full-screen installer. Never returns.
[[noreturn]] void RunWithoutScreen(const driver::CommandLine& command) {
  switch (command.mode) {
    case driver::CommandMode::kHelp:
      std::cout << driver::UsageText() << std::flush;
      platform::Halt(0);
    case driver::CommandMode::kVersion:
      std::cout << driver::VersionText() << std::flush;
      platform::Halt(0);
    case driver::CommandMode::kUsageError:
      std::cerr << "qinstall: " << command.error << "\n" << driver::UsageText() << std::flush;
      platform::Halt(driver::kExitUsage);
    default:
      break;
  }
  platform::RemoveFilesOnEndingSignals();
  // A fatal runtime error is reported on standard error (no screen is open) and keeps its number.
  driver::InstallExitHandler();
  const int code = driver::RunUnattended(command, platform::ExecutablePath(), std::cout, std::cerr);
  std::cout.flush();
  platform::Halt(code);
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  // Memory that runs out in either mode ends with runtime error 216 and its clean-up.
  platform::EndRunWhenMemoryRunsOut();
  const driver::CommandLine command =
      driver::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (command.mode != driver::CommandMode::kInteractive) RunWithoutScreen(command);
  if (!platform::VideoOpen(platform::VideoBackend::kTerminal)) {
    std::fprintf(stderr, "qinstall: %s\n", platform::TerminalProblem().c_str());
    return kNoTerminalExitCode;
  }
  driver::Entry();
}
