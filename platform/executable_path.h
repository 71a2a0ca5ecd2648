#pragma once
// The full path of the running executable, as the installer's file services take names: the
// host path with its characters in code page 437 (a character the code page lacks becomes "?").

#include <string>

namespace platform {

// The real path of the running program (symbolic links resolved); empty when the system does
// not tell it.
std::string ExecutablePath();

// The host path behind ExecutablePath: the target of the link proc_link (/proc/self/exe) or,
// where that cannot be read (no /proc, as in a bare chroot), started_as (the name the program
// was started by) made absolute with its links resolved. Empty when neither names a file.
std::string HostExecutablePath(const char* proc_link, const char* started_as);

}  // namespace platform
