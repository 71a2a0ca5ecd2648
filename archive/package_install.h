#pragma once
// The walk over the package groups that installs them: for each group whose component is
// switched on it reaches the group directory, unpacks the group's inner archive there straight
// from the package with the extraction engine, and asks for the documentation export. It
// needs no screen: what the installer shows and waits for between the steps comes in through
// InstallHooks, so that the installer's run window, the unattended installation and `qpack bin
// extract` share this one walk.
//
// The target directory is reached as the user's path reaches it; every sub-directory below it
// (DOCUMENT\, TEMPLATE\, REGISTER\) is reached from the target's handle, made when missing and
// never through a link at its name (os/directory_walk.h): a link there stops the walk (kCreate,
// naming it). The group's archive is never written to disk: it is read straight from the package
// (archive/package_reader.h), descrambled piece by piece as the engine asks for it, or from the
// caller's source.
//
// A group is installed as a whole. Its files are written into a private staging directory in the
// group directory (os/staging_directory.h) and put in place only when the whole group unpacked
// with result 0 (every entry decoded, every checksum good); then the old lead file is deleted
// when the group did not replace it itself. On any failure the staging directory goes with
// everything in it, and the previous installation is left exactly as it was, its lead file
// included. Every way out of the process removes the staging directory too.
//
// On a failure the walk stops and the caller reports it. Groups installed before stay.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_source.h"
#include "archive/package_format.h"
#include "archive/package_reader.h"
#include "os/short_string.h"
#include "os/staging_directory.h"

namespace archive {

inline constexpr int kComponentCount = 8;
inline constexpr int kDocumentComponent = 5;  // switches the documentation export
using ComponentFlags = std::array<bool, kComponentCount>;

// The sub-directories below the target directory, by GroupSubDir.
inline constexpr const char* kGroupSubDirNames[] = {"", "DOCUMENT\\", "TEMPLATE\\", "REGISTER\\"};

enum class InstallFailure : uint8_t {
  kNone,
  kCreate,   // the group directory or its staging could not be made, a link stands at a
             // sub-directory's name, or a file of the group could not be made (a directory
             // stands at its name) (CrErr)
  kWrite,    // a file of the group could not be written in full: a full disk (WrErr)
  kExport,   // the group's .DOC file could not be created or written completely (WrErr too)
  kUnpack,   // the extraction engine ended with a result other than 0 (UnpErr)
  kDamaged,  // a group header could not be read (never in a package opened sound)
};

// What the documentation export of a group reads and where it writes.
struct DocumentLead {
  int target_fd = -1;    // the target directory (DOCUMENT\ lies below it)
  int source_fd = -1;    // the lead file as this run wrote it; -1 when the group holds none
  os::ShortString name;  // the lead's name (the group's second name)
};

// What the caller does between the steps; every hook may be left empty.
struct InstallHooks {
  void* context = nullptr;
  // The group directory exists; the group is about to be unpacked.
  void (*group_started)(void* context, const PackageGroup& group, uint16_t code) = nullptr;
  // The group's staging directory is made; unpacking comes next.
  void (*before_unpack)(void* context, const PackageGroup& group) = nullptr;
  // A documentation group was installed while component 5 is on: export its lead. Returns false
  // when the .DOC file could not be created or written completely (the walk stops with kExport).
  bool (*export_document)(void* context, const DocumentLead& lead) = nullptr;
  // After every group, installed or skipped: offset is where the next group starts.
  void (*progress)(void* context, int32_t offset, int32_t size) = nullptr;
  // A group's files are in place (for the install record): folder is their directory below the
  // target open as target_fd ("" for the target itself, else "DOCUMENT/" and the like, as the
  // system takes the names), files what was put there. Called before the documentation export.
  void (*files_committed)(void* context, int target_fd, std::string_view folder,
                          const std::vector<os::CommittedFile>& files) = nullptr;
  // The run made the folder path below the target open as target_fd ("/"-separated, as the
  // system takes the names; "DOCUMENT").
  void (*folder_created)(void* context, int target_fd, std::string_view path) = nullptr;
};

// Tells the hooks that the run made the folder path below the target (NoteCreatedFolder is what
// every part of the walk that makes a folder calls).
void NoteCreatedFolder(const InstallHooks& hooks, int target_fd, std::string_view path);

struct InstallOutcome {
  InstallFailure failure = InstallFailure::kNone;
  PackageGroup group;          // the group that failed
  int32_t extract_result = 0;  // ExtractResult of a failed unpacking
  int32_t offset = 0;          // where the walk stopped
  // kCreate, kWrite: what could not be made or written, below the target directory, as the
  // system takes it ("DOCUMENT", "DOCUMENT/QUORVANE.SRC"; empty for the target itself).
  std::string failed_name;
  bool link = false;  // kCreate: a symbolic link stands at failed_name, and was not followed
};

// target followed by the sub-directory the code chooses ("" for the target itself).
os::ShortString GroupDirectory(const os::ShortString& target, uint16_t code);

// Installs the groups of the open package (archive/package_reader.h) into target (a DOS-style
// directory name, made as needed; empty for the current directory), each group's inner archive
// read straight from the package. flags[0] is taken as on.
// REQUIRES: the package was opened sound; after a refused group, the groups before it are
// installed and the walk stops there with kDamaged.
InstallOutcome InstallPackageFile(const PackageFile& package, const os::ShortString& target,
                                  const ComponentFlags& flags, const InstallHooks& hooks);
// The same into the target directory open as target_fd (-1: it could not be made, and the
// first group installed stops with kCreate).
InstallOutcome InstallPackageFileAt(const PackageFile& package, int target_fd,
                                    const ComponentFlags& flags, const InstallHooks& hooks);
// InstallPackageFile over a package image descrambled in memory.
InstallOutcome InstallPackageGroups(const uint8_t* image, int32_t size,
                                    const os::ShortString& target, const ComponentFlags& flags,
                                    const InstallHooks& hooks);

// Installs the one group as InstallPackageFile does, but unpacks its inner archive from the
// caller's source (qpack bin extract). An entry named like the group's
// first name is not followed, as in the installer. An unselected group is passed over (kNone).
// The progress hook is the caller's to call.
InstallOutcome InstallGroupFrom(const PackageGroup& group, const ArchiveSource& source,
                                int target_fd, const ComponentFlags& flags,
                                const InstallHooks& hooks);

}  // namespace archive
