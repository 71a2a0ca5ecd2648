#include "platform/runtime.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/files_in_progress.h"

namespace platform {

RuntimeState& Runtime() {
  static RuntimeState state;
  return state;
}

void Halt(int32_t code) {
  RuntimeState& runtime = Runtime();
  runtime.exit_code = code;
  // A file cut short or a group's archive file must not stay behind looking like part of an
  // installation; this runs before the exit procedures, which may never hand back.
  RemoveFilesInProgress();
  // Each procedure is taken out of the slot before it runs, so it runs once; it may put the
  // procedure it replaced back into the slot to hand over to it.
  while (runtime.exit_proc != nullptr) {
    ExitProc procedure = runtime.exit_proc;
    runtime.exit_proc = nullptr;
    procedure();
  }
  // The runtime's own closing work (standard channels, static objects) runs once; a Halt from
  // inside that work ends the process at once instead of starting it again.
  static bool closing = false;
  if (closing) {
    std::fflush(nullptr);
    std::_Exit(runtime.exit_code);
  }
  closing = true;
  std::exit(runtime.exit_code);
}

void RunError(int32_t number, uintptr_t address) {
  RuntimeState& runtime = Runtime();
  runtime.error_number = number;
  runtime.error_address = address != 0 ? address : 1;
  Halt(number);
}

void IgnoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
