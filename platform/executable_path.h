#pragma once
// The full path of the running executable, as the installer's file services take names: the
// host path with its characters in code page 437 (a character the code page lacks becomes "?").

#include <string>

namespace platform {

// The real path of the running program (symbolic links resolved); empty when the system does
// not tell it.
std::string ExecutablePath();

}  // namespace platform
