#include "archive/package_install.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "archive/extract_engine.h"
#include "decode/keystream_ahead.h"
#include "os/directory_walk.h"
#include "os/staging_directory.h"

namespace archive {

os::ShortString GroupDirectory(const os::ShortString& target, uint16_t code) {
  return target + kGroupSubDirNames[static_cast<int>(GroupSubDirectory(code))];
}

void NoteCreatedFolder(const InstallHooks& hooks, int target_fd, std::string_view path) {
  if (hooks.folder_created) hooks.folder_created(hooks.context, target_fd, path);
}

namespace {

bool IsSelected(uint16_t code, const ComponentFlags& flags) {
  const uint8_t component = GroupComponent(code);
  return component == 0 || (component < kComponentCount && flags[component]);
}

// The sub-directory's name without its separator ("" for the target itself).
std::string_view SubDirectoryName(uint16_t code) {
  std::string_view name = kGroupSubDirNames[static_cast<int>(GroupSubDirectory(code))];
  if (!name.empty()) name.remove_suffix(1);
  return name;
}

// Where a group goes: its directory's handle, and its name below the target as shown on a failure.
struct GroupDirectoryHandle {
  int fd = -1;
  bool owned = false;  // a sub-directory's handle, closed when the group is done
  std::string shown;   // "" for the target itself, or the sub-directory's name followed by "/"
  ~GroupDirectoryHandle() {
    if (owned && fd >= 0) ::close(fd);
  }
};

// Installs one selected group from source into target_fd (the steps of the walk above). Fills
// outcome's failure details; returns the failure.
InstallFailure InstallGroup(const PackageGroup& group, uint16_t code, const ArchiveSource& source,
                            int target_fd, const ComponentFlags& flags, const InstallHooks& hooks,
                            InstallOutcome& outcome) {
  GroupDirectoryHandle directory;
  const std::string_view sub_name = SubDirectoryName(code);
  if (target_fd < 0) return InstallFailure::kCreate;
  if (sub_name.empty()) {
    directory.fd = target_fd;
  } else {
    os::SubDirectory sub = os::OpenSubDirectory(target_fd, sub_name, true);
    if (sub.state != os::SubDirectoryState::kOpened) {
      outcome.failed_name = sub.host_name;
      outcome.link = sub.state == os::SubDirectoryState::kLink;
      return InstallFailure::kCreate;
    }
    directory.fd = sub.fd;
    directory.owned = true;
    directory.shown = sub.host_name + "/";
    if (sub.made) NoteCreatedFolder(hooks, target_fd, sub.host_name);
  }
  if (hooks.group_started) hooks.group_started(hooks.context, group, code);

  os::StagingDirectory staging;
  if (!os::OpenStaging(directory.fd, group.second_name.view(), staging)) {
    outcome.failed_name = directory.shown;
    return InstallFailure::kCreate;
  }
  if (hooks.before_unpack) hooks.before_unpack(hooks.context, group);
  const int32_t result = ExtractArchiveFrom(source, group.first_name, kSelectAll, staging);
  if (result != kExtractOk) {
    outcome.failed_name = directory.shown + staging.dropped_name;
    const std::string refused = staging.refused_name;
    os::DiscardStaging(staging);
    if (result == kExtractWriteFailed) return InstallFailure::kWrite;
    // A file that could not be made (a directory stands at its name) is no damage either.
    if (result == kExtractDataError && !refused.empty()) {
      outcome.failed_name = directory.shown + refused;
      return InstallFailure::kCreate;
    }
    outcome.failed_name.clear();
    outcome.extract_result = result;
    return InstallFailure::kUnpack;
  }
  const os::StagingCommit commit = os::CommitStaging(staging);
  for (const std::string& folder : commit.folders_made)
    NoteCreatedFolder(hooks, target_fd, directory.shown + folder);
  if (hooks.files_committed && !commit.files.empty())
    hooks.files_committed(hooks.context, target_fd, directory.shown, commit.files);
  if (!commit.done) {
    outcome.failed_name = directory.shown + commit.failed_name;
    os::DiscardStaging(staging);
    return InstallFailure::kCreate;
  }
  InstallFailure failure = InstallFailure::kNone;
  if (GroupIsDocumentation(code) && flags[kDocumentComponent] && hooks.export_document) {
    const DocumentLead lead{target_fd, staging.lead_fd, group.second_name};
    if (!hooks.export_document(hooks.context, lead)) failure = InstallFailure::kExport;
  }
  os::DiscardStaging(staging);  // closes the lead's handle; nothing else is left of it
  return failure;
}

}  // namespace

InstallOutcome InstallGroupFrom(const PackageGroup& group, const ArchiveSource& source,
                                int target_fd, const ComponentFlags& flags,
                                const InstallHooks& hooks) {
  InstallOutcome outcome;
  outcome.offset = group.offset;
  const uint16_t code = GroupCode(group.first_name);
  if (!IsSelected(code, flags)) return outcome;
  outcome.failure = InstallGroup(group, code, source, target_fd, flags, hooks, outcome);
  if (outcome.failure != InstallFailure::kNone) outcome.group = group;
  return outcome;
}

InstallOutcome InstallPackageFileAt(const PackageFile& package, int target_fd,
                                    const ComponentFlags& flags, const InstallHooks& hooks) {
  InstallOutcome outcome;
  const auto size = static_cast<int32_t>(package.size);
  int32_t offset = kPackageSignatureSize;
  auto stop = [&](InstallFailure failure, const PackageGroup& group) {
    outcome.failure = failure;
    outcome.group = group;
    outcome.offset = offset;
    return outcome;
  };
  // The keystream of the groups' bytes is computed on worker threads while the engine decodes;
  // they start with the first group installed, and stop when the walk ends.
  decode::KeystreamAhead ahead;
  bool ahead_started = false;
  for (const StreamedGroup& streamed : package.groups) {
    const PackageGroup& group = streamed.group;
    const uint16_t code = GroupCode(group.first_name);
    if (IsSelected(code, flags)) {
      if (package.image == nullptr && !ahead_started) {
        decode::StartKeystreamAhead(ahead, package.size);
        ahead_started = true;
      }
      GroupSource source;
      OpenGroupSource(package, streamed, source, package.image == nullptr ? &ahead : nullptr);
      const InstallFailure failure =
          InstallGroup(group, code, source.source, target_fd, flags, hooks, outcome);
      if (failure == InstallFailure::kUnpack || failure == InstallFailure::kExport) {
        offset = group.next_offset;  // the group's data was taken, as it is on the way to unpacking
      }
      if (failure != InstallFailure::kNone) return stop(failure, group);
    }
    offset = group.next_offset;
    if (hooks.progress) hooks.progress(hooks.context, offset, size);
  }
  // The groups end where the package ends, unless the walk over the headers refused one there.
  if (offset < size) {
    PackageGroup refused;
    return stop(InstallFailure::kDamaged, refused);
  }
  outcome.offset = offset;
  return outcome;
}

namespace {

// True when a group is to be installed: the target is made only then.
bool AnySelected(const PackageFile& package, const ComponentFlags& flags) {
  for (const StreamedGroup& streamed : package.groups)
    if (IsSelected(GroupCode(streamed.group.first_name), flags)) return true;
  // A refused group: the walk reports it.
  return package.groups.empty() ? package.size > kPackageSignatureSize
                                : package.groups.back().group.next_offset < package.size;
}

}  // namespace

InstallOutcome InstallPackageFile(const PackageFile& package, const os::ShortString& target,
                                  const ComponentFlags& flags, const InstallHooks& hooks) {
  const int target_fd =
      !AnySelected(package, flags)
          ? -1
          : os::OpenTargetDirectory(target.empty() ? os::ShortString(".") : target);
  InstallOutcome outcome = InstallPackageFileAt(package, target_fd, flags, hooks);
  if (target_fd >= 0) ::close(target_fd);
  return outcome;
}

InstallOutcome InstallPackageGroups(const uint8_t* image, int32_t size,
                                    const os::ShortString& target, const ComponentFlags& flags,
                                    const InstallHooks& hooks) {
  PackageFile package;
  OpenPackageImage(image, size, package);
  return InstallPackageFile(package, target, flags, hooks);
}

}  // namespace archive
