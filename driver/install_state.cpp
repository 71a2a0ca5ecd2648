/*
 * Holds the single install state in a function-local static and ends a run through the runtime's
 * halt.
 */
#include "driver/install_state.h"

#include "platform/runtime.h"

namespace driver {

InstallState& Install() {
  static InstallState state;
  return state;
}

void ResetInstallState() {
  InstallState& state = Install();
  state = InstallState{};  // closes the package file
}

void EndRun() {
  platform::Halt(0);
}

}  // namespace driver
