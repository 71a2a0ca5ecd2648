#pragma once
// The walk over the package groups that installs them: for each group whose component is
// switched on it makes the group directory, writes the inner archive there under the group's
// first name, deletes the lead file, unpacks the archive with the extraction engine, deletes the
// archive file and asks for the documentation export. It needs no screen: what the installer
// shows and waits for between the steps comes in through InstallHooks, so that the installer's
// run window and `qpack bin extract` share this one walk.
//
// The archive file is written under a temporary name and put in place only when it is complete
// (os/staged_file.h): a link planted at its name is replaced, never written through. From then
// until it has been unpacked and deleted it is noted as in progress, so that every way out of
// the process removes it.
//
// On a failure the walk stops and the caller reports it. Files unpacked by earlier groups stay.
// The failing group's archive file is deleted; its lead file (the user's existing copy, when
// there is one) is deleted only once the group's archive file has been written, as on the way to
// unpacking, so a group that fails before that leaves the existing installation as it was.

#include <array>
#include <cstdint>

#include "archive/archive_source.h"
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
  kExport,   // the group's .DOC file could not be created or written completely (WrErr too)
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
  // A documentation group was unpacked while component 5 is on: export lead_path. Returns false
  // when the .DOC file could not be created or written completely (the walk stops with kExport).
  bool (*export_document)(void* context, const os::ShortString& lead_path) = nullptr;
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

// Installs the one group as InstallPackageGroups does, but unpacks its inner archive straight
// from source rather than from its archive file, which is then never written: for qpack, which
// reads packages too large to hold in memory. The engine takes the archive file's name for the
// file it reads, so an entry named like it is refused as it would be by the installer, and
// whatever stands at that name is deleted, as the installer's archive file replaces it. An
// unselected group is passed over (kNone). The progress hook is the caller's to call.
InstallOutcome InstallGroupFrom(const PackageGroup& group, const ArchiveSource& source,
                                const os::ShortString& target, const ComponentFlags& flags,
                                const InstallHooks& hooks);

}  // namespace archive
