// qpack: the package author's command-line tool. Everything but the process boundary lives in
// the command table (tools/qpack/command_table.h).
#include <iostream>
#include <string>
#include <vector>

#include "platform/ending_signals.h"
#include "platform/out_of_memory.h"
#include "platform/runtime.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/fatal_report.h"
#include "tools/qpack/qpack_message.h"

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  // Ctrl+C, kill and a fatal runtime error take qpack's temporary files and staging directories
  // along, and a fatal error says what went wrong with which file.
  platform::RemoveFilesOnEndingSignals();
  tools::InstallFatalReport(std::cerr);
  // Memory that runs out ends the same way: `qpack: ...: out of memory (runtime error 216)`.
  platform::EndRunWhenMemoryRunsOut();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int code = tools::QpackMain(args, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    tools::QpackMessage(std::cerr, "", "", "cannot write to standard output");
    return tools::kQpackFailed;
  }
  return code;
}
