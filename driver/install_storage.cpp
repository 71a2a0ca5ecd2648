/*
 * Gives the one process-wide InstallStorage, built with its defaults on first use.
 */
#include "driver/install_storage.h"

namespace driver {

InstallStorage& Storage() {
  static InstallStorage storage;
  return storage;
}

}  // namespace driver
