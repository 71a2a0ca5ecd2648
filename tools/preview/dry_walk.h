#pragma once
// The installation run's walk over the package groups without a file: the groups are taken in
// order and every hook of archive::InstallHooks is called where the real walk calls it (the
// group shown, the pause before unpacking, the documentation export, the progress bar), but no
// directory is made, no archive file written, unpacked or deleted. A failure can be asked for:
// the walk then stops with it at the first group it installs, after the hooks that the real
// walk calls before meeting that failure.

#include <cstdint>

#include "archive/package_install.h"
#include "archive/package_reader.h"
#include "os/short_string.h"

namespace tools::preview {

// Points of the walk at which the preview keeps the screen.
enum class WalkPoint : uint8_t {
  kStart,  // before the first group
  kHalf,   // after the progress of the first group that ends at or past half the package
  kEnd,    // after the last group (also with no group at all)
};

struct DryWalk {
  archive::InstallFailure failure = archive::InstallFailure::kNone;
  void (*at)(WalkPoint point) = nullptr;
};

// Walks the package's groups as archive::InstallPackageFile would install them into target.
archive::InstallOutcome WalkWithoutFiles(const archive::PackageFile& package,
                                         const os::ShortString& target,
                                         const archive::ComponentFlags& flags,
                                         const archive::InstallHooks& hooks, const DryWalk& walk);

}  // namespace tools::preview
