#pragma once
// The process runtime: one slot for the current exit procedure, the exit code, and the number
// and code address of a pending fatal runtime error. Every end of the process goes through
// Halt, which runs the exit procedures (each one may keep the previous slot content and hand
// over to it) and then ends the process with the exit code. Files still in progress
// (platform/files_in_progress.h) are removed first, whatever the reason for the end.

#include <cstdint>

namespace platform {

using ExitProc = void (*)();

struct RuntimeState {
  ExitProc exit_proc = nullptr;  // current exit procedure; nullptr when none
  int32_t exit_code = 0;         // the code the process ends with
  int32_t error_number = 0;      // number of the pending fatal runtime error
  uintptr_t error_address = 0;   // its code address; 0 when no fatal error is pending
};

// The process-wide runtime state.
RuntimeState& Runtime();

// Ends the process with code: sets exit_code, runs the exit procedures until the slot is
// empty, then exits. Never returns.
[[noreturn]] void Halt(int32_t code);

// Records a fatal runtime error (number and the code address it was raised from) and halts
// with the number as exit code. address 0 is replaced by a non-zero value, since a zero address
// means "no error pending".
[[noreturn]] void RunError(int32_t number, uintptr_t address);

// Ignores SIGXFSZ, so that a write beyond the file-size limit (ulimit -f) ends short like a
// write onto a full disk and reaches the caller's write-error path, instead of killing the
// process in the middle of a run. Both programs call it first thing.
void IgnoreFileSizeSignal();

// Fatal runtime error numbers used by the installer.
inline constexpr int32_t kErrorOutOfMemory = 216;  // a memory block cannot be obtained or freed
inline constexpr int32_t kErrorDecoderWork = 203;  // an extraction run's work block cannot be had
// I/O errors of the extraction engine: the system reported an error (not a short count).
inline constexpr int32_t kErrorFileRead = 100;   // reading the archive (headers or packed data)
inline constexpr int32_t kErrorFileWrite = 101;  // writing an unpacked file
inline constexpr int32_t kErrorFileSeek = 102;   // positioning the archive
inline constexpr int32_t kErrorFileClose = 103;  // closing the archive or an unpacked file

}  // namespace platform

// Raises a fatal runtime error reported at the caller's code address.
#define QV_RUN_ERROR(number) \
  ::platform::RunError((number), reinterpret_cast<uintptr_t>(__builtin_return_address(0)))
