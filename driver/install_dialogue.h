#pragma once
// The install sequence that start-up runs once the control file is accepted: the reading
// status and the logo, the button definitions, the package archive loaded and checked, the
// licence, the path form, and then the installation run (InstallPackage, installation_run.h).
// Every cancel and every failure ends the run from inside with exit code 0; it returns only
// after the closing box.
//
// The package archive beside the executable (its name with ".BIN") is outside input. Before
// anything is written its signature and every group are checked (archive/package_check.h);
// a package that fails is refused with the BadBin box.

#include <cstdint>

namespace driver {

void RunInstallation();

}  // namespace driver
