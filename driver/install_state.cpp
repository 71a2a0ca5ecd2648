#include "driver/install_state.h"

#include "platform/runtime.h"

namespace driver {

InstallState& Install() {
  static InstallState state;
  return state;
}

void ResetInstallState() {
  InstallState& state = Install();
  archive::ClosePackage(state.package);
  state.package.groups.clear();
  state.executable_path.clear();
  state.components = {};
  state.target_directory = {};
  state.help_topic = {};
}

void EndRun() {
  platform::Halt(0);
}

}  // namespace driver
