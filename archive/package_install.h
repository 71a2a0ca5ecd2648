#pragma once
// The walk over the package groups that installs them: for each group whose component is
// switched on it makes the group directory, writes the inner archive there under the group's
// first name, deletes the lead file, unpacks the archive with the extraction engine, deletes the
// archive file and asks for the documentation export. It needs no screen: what the installer
// shows and waits for between the steps comes in through InstallHooks, so that the installer's
// run window and `qpack bin extract` share this one walk.
//
// On a failure the walk deletes the failing group's files named in its header (the archive file
// and the lead file; files unpacked by earlier groups stay) and stops; the caller reports it.

#include <array>
#include <cstdint>

#include "archive/package_format.h"
#include "os/short_string.h"

namespace archive {

inline constexpr int kComponentCount = 8;
inline constexpr int kDocumentComponent = 5;  // switches the documentation export
using ComponentFlags = std::array<bool, kComponentCount>;

// The sub-directories below the target directory, by GroupSubDir.
inline constexpr const char* kGroupSubDirNames[] = {"", "DOCUMENT\\", "TEMPLATE\\", "REGISTER\\"};

enum class InstallFailure : uint8_t {
  kNone,
  kCreate,   // the archive file could not be created (CrErr)
  kWrite,    // fewer bytes were written than the group holds (WrErr)
  kUnpack,   // the extraction engine ended with a result other than 0 (UnpErr)
  kDamaged,  // a group header could not be read (never after CheckPackageGroups)
};

// What the caller does between the steps; every hook may be left empty.
struct InstallHooks {
  void* context = nullptr;
  // The group directory exists (as far as it could be made); the group is about to be written.
  void (*group_started)(void* context, const PackageGroup& group, uint16_t code) = nullptr;
  // The archive file is written and the old lead file deleted; unpacking comes next.
  void (*before_unpack)(void* context, const PackageGroup& group) = nullptr;
  // A documentation group was unpacked while component 5 is on: export lead_path.
  void (*export_document)(void* context, const os::ShortString& lead_path) = nullptr;
  // After every group, installed or skipped: offset is where the next group starts.
  void (*progress)(void* context, int32_t offset, int32_t size) = nullptr;
};

struct InstallOutcome {
  InstallFailure failure = InstallFailure::kNone;
  PackageGroup group;          // the group that failed
  int32_t extract_result = 0;  // ExtractResult of a failed unpacking
  int32_t offset = 0;          // where the walk stopped
};

// target followed by the sub-directory the code chooses ("" for the target itself).
os::ShortString GroupDirectory(const os::ShortString& target, uint16_t code);

// Installs the groups from offset to the end of the image into target (a directory name that
// ends with a backslash, or is empty for the current directory). flags[0] is taken as on.
// REQUIRES: CheckPackageGroups found the image sound.
InstallOutcome InstallPackageGroups(const uint8_t* image, int32_t size, int32_t offset,
                                    const os::ShortString& target, const ComponentFlags& flags,
                                    const InstallHooks& hooks);

}  // namespace archive
