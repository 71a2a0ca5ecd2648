#pragma once
// The package archive comes from outside, and its group names become file names inside the
// target directory. Before anything is written, the installer (and qpack) walk the whole outer
// layer once and refuse an image in which
//   - a group header carries a group check that does not match it (archive/package_format.h):
//     a damaged header would install under another component, into another directory or with
//     another lead file;
//   - a group header or its data runs past the end of the image, a data size is negative, or a
//     name's length byte does not fit its 12-character field (ReadPackageGroup);
//   - a first or second name is empty, ".", "..", holds a path separator ("\" or "/"), a drive
//     (":"), or a control byte, below 0x20 or DEL (a NUL would cut the name the system sees; the
//     others would steer the terminal of whoever lists the directory), as entry names do not.
// Such names would write outside the group directory or name another file than the one shown.
// The one exception: a second name may be the relative path of a Unix entry, parts joined by "/"
// ("bin/qv"), each part a name as above (IsSafeLeadName).

#include <cstdint>

#include "archive/package_format.h"
#include "os/short_string.h"

namespace archive {

enum class PackageFault : uint8_t {
  kNone,
  kGroupDamaged,      // header or data past the end, negative size, name length over 12
  kUnsafeFirstName,   // the archive file name would leave the group directory
  kUnsafeSecondName,  // the lead file name would leave the group directory
  kHeaderChecksum,    // the group check does not match the header: a byte of it is damaged
};

struct PackageCheck {
  PackageFault fault = PackageFault::kNone;
  int32_t group_number = 0;  // 1-based number of the refused group; 0 when sound
  int32_t offset = 0;        // where the refused group's header starts
  PackageGroup group;        // the refused group as far as it could be read (names may be empty)
};

// True when name may stand as a file name inside a group directory (rules above).
bool IsSafeGroupName(const os::ShortString& name);
// The same for a second name (a lead file), which may also be a relative path with "/" between
// parts that are each a safe name.
bool IsSafeLeadName(const os::ShortString& name);

// Checks the one group whose header starts at offset, by the rules above, and fills group as far
// as it could be read. Only the header's bytes are read: a caller that reads the image in pieces
// passes the header alone at image + offset, with size reaching as far as the image does.
PackageFault CheckPackageGroup(const uint8_t* image, int32_t size, int32_t offset,
                               PackageGroup& group);

// Walks the groups from behind the signature to the end of the image and returns the first
// fault, or kNone when every group is sound. The signature itself is not looked at.
PackageCheck CheckPackageGroups(const uint8_t* image, int32_t size);

// A short English phrase for a fault, for qpack's messages.
const char* DescribePackageFault(PackageFault fault);

}  // namespace archive
