#pragma once
// Where the install sequence meets the disk: the control file it loads, the package archive it
// opens,
// the walk that writes the package groups into the target directory, and the documentation
// export's conversion. The installer keeps the defaults. `qpack preview` puts in its own, so
// that the real screens run over files it holds in memory and nothing is written.

#include <cstdint>
#include <string>

#include "archive/package_install.h"
#include "control/control_file.h"
#include "control/document_output.h"
#include "driver/companion_files.h"
#include "os/short_string.h"

namespace driver {

struct InstallStorage {
  // Loads and checks the control file of the executable at executable (a host path): inside it
  // or beside it (driver/companion_files.h). Start-up.
  control::ControlLoadResult (*load_control_file)(const std::string& executable) =
      LoadControlCompanion;
  // Opens the package archive of the executable and walks its group headers.
  archive::PackageOpen (*open_package)(const std::string& executable,
                                       archive::PackageFile& package) = OpenPackageCompanion;
  // Installs the package groups (the installation run).
  archive::InstallOutcome (*install_groups)(
      const archive::PackageFile& package, const os::ShortString& target,
      const archive::ComponentFlags& flags,
      const archive::InstallHooks& hooks) = archive::InstallPackageFile;
  // Writes a documentation source, open as source_fd, out as its .DOC file below the target
  // directory open as target_fd: the source's size (-1 when it gives no bytes) and whether the
  // .DOC was written whole.
  control::DocumentConversion (*export_document)(
      int target_fd, int source_fd, const os::ShortString& source_name) = control::ExportDocumentAt;
};

InstallStorage& Storage();

}  // namespace driver
