// qinstall: the installer's program entry. Without arguments it is the full-screen installer on
// a real terminal; with them it answers --help, --version, --check or --list, or installs
// without a terminal (driver/command_line.h), never touching the screen. A one-file installer
// (archive/one_file_layout.h) is checked whole first (driver/one_file_start.h).

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/exit_handler.h"
#include "driver/one_file_start.h"
#include "driver/package_listing.h"
#include "driver/run_log.h"
#include "driver/startup.h"
#include "driver/unattended_install.h"
#include "driver/uninstall_run.h"
#include "os/shown_text.h"
#include "platform/ending_signals.h"
#include "platform/executable_path.h"
#include "platform/out_of_memory.h"
#include "platform/runtime.h"
#include "platform/terminal_problem.h"
#include "platform/video.h"

namespace {

constexpr int kNoTerminalExitCode = 1;

// Everything but the full-screen installer. Never returns.
[[noreturn]] void RunWithoutScreen(const driver::CommandLine& command,
                                   const std::string& executable, const archive::OneFile& found) {
  switch (command.mode) {
    case driver::CommandMode::kHelp:
      std::cout << driver::UsageText() << std::flush;
      platform::Halt(0);
    case driver::CommandMode::kVersion:
      std::cout << driver::VersionText() << std::flush;
      platform::Halt(0);
    case driver::CommandMode::kUsageError:
      std::cerr << "qinstall: " << os::ShownText(command.error, os::TextCode::kUtf8) << "\n"
                << driver::UsageText() << std::flush;
      platform::Halt(driver::kExitUsage);
    case driver::CommandMode::kCheck:
      platform::Halt(driver::RunCheck(executable, found, std::cout, std::cerr));
    case driver::CommandMode::kList:
      platform::Halt(driver::RunList(executable, std::cout, std::cerr));
    default:
      break;
  }
  platform::RemoveFilesOnEndingSignals();
  // A fatal runtime error is reported on standard error (no screen is open) and keeps its number.
  driver::InstallExitHandler();
  const int code = driver::RunUnattended(command, executable, std::cout, std::cerr);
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
  // The log is had before anything is done, so that it holds every step; it is a file the user
  // names (the terminal never sees it).
  if (!command.log.empty() && command.mode != driver::CommandMode::kUsageError &&
      !driver::OpenRunLog(command.log)) {
    std::cerr << "qinstall: " << os::ShownText(command.log, os::TextCode::kUtf8)
              << ": the log cannot be written\n";
    platform::Halt(driver::kExitFileFailed);
  }
  // Removing an installation needs nothing but its record: neither the companions nor the
  // one-file installer's parts are read, so that it works whatever became of them.
  if (command.mode == driver::CommandMode::kUninstall) {
    const int code = driver::RunUninstall(command, std::cout, std::cerr);
    std::cout.flush();
    platform::Halt(code);
  }
  const bool reads_package = command.mode != driver::CommandMode::kHelp &&
                             command.mode != driver::CommandMode::kVersion &&
                             command.mode != driver::CommandMode::kUsageError;
  const std::string executable = platform::ExecutablePath();
  // A one-file installer cut short or changed is refused before anything is written.
  archive::OneFile found;
  if (reads_package) found = driver::CheckOwnFile(executable, std::cerr);
  if (driver::OneFileRefused(found)) platform::Halt(driver::kExitPackage);
  if (command.mode != driver::CommandMode::kInteractive)
    RunWithoutScreen(command, executable, found);
  if (!platform::VideoOpen(platform::VideoBackend::kTerminal)) {
    std::fprintf(stderr, "qinstall: %s\n", platform::TerminalProblem().c_str());
    return kNoTerminalExitCode;
  }
  driver::Entry();
}
