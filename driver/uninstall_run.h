#pragma once
// `qinstall --uninstall DIR`: removes what the install record of DIR lists (os/install_removal.h)
// and says, one line a name, what went and what was kept and why. It needs neither the control
// file nor the package: a one-file installer, or a qinstall whose companions are gone, removes
// its installation all the same. Exit codes as driver/command_line.h lists them: 0 when
// everything went, kExitKept when something was kept, kExitNoRecord when DIR holds no readable
// record (nothing is removed then).

#include <ostream>

#include "driver/command_line.h"

namespace driver {

int RunUninstall(const CommandLine& command, std::ostream& out, std::ostream& err);

}  // namespace driver
