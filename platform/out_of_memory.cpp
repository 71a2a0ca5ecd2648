#include "platform/out_of_memory.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>

#include "platform/files_in_progress.h"
#include "platform/runtime.h"

namespace platform {

namespace {

// Room for the way out: the error box or line, closing the screen, the runtime's closing work.
constexpr std::size_t kReserveBytes = std::size_t{1} << 20;

struct OutOfMemoryState {
  void* reserve = nullptr;
  std::terminate_handler kept_terminate = nullptr;
  std::atomic<bool> ending{false};
};

OutOfMemoryState& State() {
  static OutOfMemoryState state;
  return state;
}

// True on the thread that is ending the process because memory ran out.
thread_local bool ending_here = false;

[[noreturn]] void RunOutOfMemory(uintptr_t address) {
  OutOfMemoryState& state = State();
  if (state.ending.exchange(true)) {
    if (ending_here) {
      // Out of memory again on the way out: nothing more can be reported or restored.
      RemoveFilesInProgress();
      std::_Exit(kErrorOutOfMemory);
    }
    for (;;)
      ::pause();  // another thread is ending the process
  }
  ending_here = true;
  std::free(state.reserve);
  state.reserve = nullptr;
  RunError(kErrorOutOfMemory, address);
}

void NewHandler() {
  RunOutOfMemory(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}

void TerminateHandler() {
  if (std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      RunOutOfMemory(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    } catch (...) {
    }
  }
  OutOfMemoryState& state = State();
  if (state.kept_terminate != nullptr) state.kept_terminate();
  std::abort();
}

}  // namespace

void EndRunWhenMemoryRunsOut() {
  OutOfMemoryState& state = State();
  if (state.reserve == nullptr && !state.ending) state.reserve = std::malloc(kReserveBytes);
  std::set_new_handler(NewHandler);
  const std::terminate_handler previous = std::set_terminate(TerminateHandler);
  if (previous != TerminateHandler) state.kept_terminate = previous;
}

}  // namespace platform
