#include "driver/install_state.h"

#include "os/file_services.h"
#include "platform/runtime.h"

namespace driver {

InstallState& Install() {
  static InstallState state;
  return state;
}

void ResetInstallState() {
  InstallState& state = Install();
  if (state.package != nullptr) os::MemFree(state.package);
  state = InstallState{};
}

void EndRun() {
  platform::Halt(0);
}

}  // namespace driver
