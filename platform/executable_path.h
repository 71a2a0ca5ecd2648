#pragma once
// The full path of the running executable, as the host gives it: its bytes as they are (UTF-8 or
// anything else the file system holds), never mapped to code page 437 and never cut, so that the
// companion files beside it can be named from it whatever folder it lies in.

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
