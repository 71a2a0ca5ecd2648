/*
 * Keeps one process-wide record (the error stream, the exit procedure found before qpack's, and
 * the command and file now being worked on) and hooks an exit procedure into the runtime that
 * turns a fatal runtime error into one message line. InstallFatalReport places the procedure once.
 * FatalScope objects set the command and file for their lifetime and put back the earlier ones
 * when they end. QpackExitProc reads all of it when the runtime ends the process.
 */
#include "tools/qpack/fatal_report.h"

#include <utility>

#include "platform/runtime.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/qpack_message.h"

namespace tools {

namespace {

struct FatalReport {
  std::ostream* err = nullptr;
  platform::ExitProc kept_exit_proc = nullptr;
  std::string command;
  std::string file;
};

// A function-local static, so the record exists before the first install or scope touches it.
FatalReport& Report() {
  static FatalReport report;
  return report;
}

std::string CauseText(int32_t number) {
  switch (number) {
    case platform::kErrorFileRead:
      return "the system reported an error while reading it";
    case platform::kErrorFileWrite:
      return "the system reported an error while writing an unpacked file";
    case platform::kErrorFileSeek:
      return "the system could not move to a position in it";
    case platform::kErrorFileClose:
      return "the system reported an error while closing a file";
    case platform::kErrorDecoderWork:
      return "no memory for the decoder's work block";
    case platform::kErrorOutOfMemory:
      return "out of memory";
  }
  // Any number without a text of its own gets this.
  return "fatal error";
}

void QpackExitProc() {
  platform::RuntimeState& runtime = platform::Runtime();
  FatalReport& report = Report();
  // The kept procedure is put back first, on every path, so qpack's procedure leaves the chain
  // whether it prints or not.
  runtime.exit_proc = report.kept_exit_proc;
  if (runtime.error_address == 0 || report.err == nullptr) return;
  *report.err << FatalErrorLine(report.command, report.file, runtime.error_number) << "\n";
  report.err->flush();
  runtime.error_address = 0;
  // Every qpack command ends with 0, 1 or 2; the number is in the line.
  runtime.exit_code = kQpackFailed;
}

}  // namespace

void InstallFatalReport(std::ostream& err) {
  FatalReport& report = Report();
  report.err = &err;
  platform::RuntimeState& runtime = platform::Runtime();
  // A second install only changes the stream. Otherwise QpackExitProc would be kept as its own
  // predecessor and would restore itself.
  if (runtime.exit_proc == QpackExitProc) return;
  report.kept_exit_proc = runtime.exit_proc;
  runtime.exit_proc = QpackExitProc;
}

FatalScope::FatalScope(std::string command, std::string file)
    : kept_command_(std::exchange(Report().command, std::move(command))),
      kept_file_(std::exchange(Report().file, std::move(file))) {}

FatalScope::~FatalScope() {
  Report().command = std::move(kept_command_);
  Report().file = std::move(kept_file_);
}

std::string FatalErrorLine(const std::string& command, const std::string& file, int32_t number) {
  return QpackMessageLine(command, file,
                          CauseText(number) + " (runtime error " + std::to_string(number) + ")");
}

}  // namespace tools
