#pragma once
// The way out of every run. ExitHandler sits on the runtime's exit chain in front of the
// procedure that was there before; it runs once, whatever ends the process: it reports a
// pending fatal runtime error in a box, closes the user interface so that the user's screen
// and cursor come back, and hands over to the previous exit procedure. The runtime then ends
// the process with its exit code: the error number after a fatal runtime error, else 0.

#include <array>
#include <cstdint>

namespace driver {

inline constexpr std::size_t kFatalTextBytes = 64;

// Keeps the current exit procedure and puts ExitHandler in its place.
void InstallExitHandler();
void ExitHandler();

// The fatal-error text, NUL-terminated: centred "Runtime error ~<number>~ at Addr ~<address>"
// with the number in decimal and the address as eight upper-case hexadecimal digits.
std::array<char, kFatalTextBytes> FatalErrorText(int32_t number, uintptr_t address);

}  // namespace driver
