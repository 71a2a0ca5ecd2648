#pragma once
// The installation run (section Run): the run window with the name of the group being
// installed and a progress bar, the walk over the package groups (archive/package_install.h)
// with the pauses the user sees, the boxes CrErr, WrErr and UnpErr that end the run on a
// failure, and the closing status Reg with the box Done.

#include <cstdint>

namespace driver {

inline constexpr uint32_t kShowGroupPauseMs = 200;
inline constexpr uint32_t kBeforeUnpackPauseMs = 300;
inline constexpr uint32_t kProgressPauseMs = 100;
inline constexpr uint32_t kRunEndPauseMs = 800;
inline constexpr char kGroupNameMark = '~';  // markup: the group's name stands out

// The second half of RunInstallation (install_dialogue.h): installs the loaded package from the
// read offset into TargetDirectory and shows the closing box. Returns when the box is
// confirmed; ends the run on a failure.
void InstallPackage();

}  // namespace driver
