#include "archive/package_install.h"

#include "archive/extract_engine.h"
#include "os/file_services.h"
#include "os/staged_file.h"

namespace archive {

os::ShortString GroupDirectory(const os::ShortString& target, uint16_t code) {
  return target + kGroupSubDirNames[static_cast<int>(GroupSubDirectory(code))];
}

namespace {

bool IsSelected(uint16_t code, const ComponentFlags& flags) {
  const uint8_t component = GroupComponent(code);
  return component == 0 || (component < kComponentCount && flags[component]);
}

// Where a group goes: its directory, its archive file there and its lead file there.
struct GroupPaths {
  os::ShortString directory;
  os::ShortString archive_path;
  os::ShortString lead_path;
};

// Makes the group directory and tells the caller that the group starts.
GroupPaths StartGroup(const PackageGroup& group, uint16_t code, const os::ShortString& target,
                      const InstallHooks& hooks) {
  GroupPaths paths;
  paths.directory = GroupDirectory(target, code);
  paths.archive_path = paths.directory + group.first_name.view();
  paths.lead_path = paths.directory + group.second_name.view();
  os::MakeDirPath(paths.directory);
  if (hooks.group_started) hooks.group_started(hooks.context, group, code);
  return paths;
}

// What follows the unpacking: a failed one takes the lead file with it; a documentation group is
// exported when component 5 is on.
InstallFailure FinishGroup(const GroupPaths& paths, uint16_t code, const ComponentFlags& flags,
                           const InstallHooks& hooks, int32_t result, InstallOutcome& outcome) {
  if (result != kExtractOk) {
    os::FileDelete(paths.lead_path);
    outcome.extract_result = result;
    return InstallFailure::kUnpack;
  }
  if (GroupIsDocumentation(code) && flags[kDocumentComponent] && hooks.export_document &&
      !hooks.export_document(hooks.context, paths.lead_path)) {
    return InstallFailure::kExport;
  }
  return InstallFailure::kNone;
}

}  // namespace

InstallOutcome InstallGroupFrom(const PackageGroup& group, const ArchiveSource& source,
                                const os::ShortString& target, const ComponentFlags& flags,
                                const InstallHooks& hooks) {
  InstallOutcome outcome;
  outcome.offset = group.offset;
  const uint16_t code = GroupCode(group.first_name);
  if (!IsSelected(code, flags)) return outcome;
  const GroupPaths paths = StartGroup(group, code, target, hooks);
  // The installer puts its archive file in place of whatever stands at that name and deletes
  // it when unpacked: so nothing stands there afterwards here either.
  os::FileDelete(paths.archive_path);
  os::FileDelete(paths.lead_path);
  if (hooks.before_unpack) hooks.before_unpack(hooks.context, group);
  const int32_t extract_result =
      ExtractArchiveFrom(source, paths.archive_path, kSelectAll, paths.directory);
  outcome.failure = FinishGroup(paths, code, flags, hooks, extract_result, outcome);
  if (outcome.failure != InstallFailure::kNone) outcome.group = group;
  return outcome;
}

InstallOutcome InstallPackageGroups(const uint8_t* image, int32_t size, int32_t offset,
                                    const os::ShortString& target, const ComponentFlags& flags,
                                    const InstallHooks& hooks) {
  InstallOutcome outcome;
  auto stop = [&](InstallFailure failure, const PackageGroup& group) {
    outcome.failure = failure;
    outcome.group = group;
    outcome.offset = offset;
    return outcome;
  };
  while (offset < size) {
    PackageGroup group;
    if (!ReadPackageGroup(image, size, offset, group)) return stop(InstallFailure::kDamaged, group);
    const uint16_t code = GroupCode(group.first_name);
    if (IsSelected(code, flags)) {
      const GroupPaths paths = StartGroup(group, code, target, hooks);
      const os::ShortString& archive_path = paths.archive_path;

      // Nothing of the group is written yet: a failure here leaves the lead file alone.
      os::StagedFile staged;
      if (os::StageFile(archive_path, staged) == -1) {
        os::FileDelete(archive_path);
        return stop(InstallFailure::kCreate, group);
      }
      const int32_t written = os::FileWrite(staged.handle, group.data, group.data_size);
      const int32_t closed = os::FileClose(staged.handle);
      staged.handle = -1;
      if (written != group.data_size || closed != 0) {
        os::DiscardStagedFile(staged);
        os::FileDelete(archive_path);
        return stop(InstallFailure::kWrite, group);
      }
      // Noted before it takes its name, so that no moment passes in which it stands there
      // unnoted; every way out from here on removes it.
      const int32_t archive_note = os::NoteInProgress(archive_path);
      if (archive_note < 0 || os::CommitStagedFile(staged) != 0) {
        os::DiscardStagedFile(staged);
        os::ForgetInProgress(archive_note);
        os::FileDelete(archive_path);
        return stop(InstallFailure::kCreate, group);
      }
      offset = group.next_offset;

      os::FileDelete(paths.lead_path);
      if (hooks.before_unpack) hooks.before_unpack(hooks.context, group);
      const int32_t extract_result =
          ExtractArchive(kCommandExtract, archive_path, kSelectAll, paths.directory);
      os::FileDelete(archive_path);
      os::ForgetInProgress(archive_note);
      const InstallFailure failure =
          FinishGroup(paths, code, flags, hooks, extract_result, outcome);
      if (failure != InstallFailure::kNone) return stop(failure, group);
    } else {
      offset = group.next_offset;
    }
    if (hooks.progress) hooks.progress(hooks.context, offset, size);
  }
  outcome.offset = offset;
  return outcome;
}

}  // namespace archive
