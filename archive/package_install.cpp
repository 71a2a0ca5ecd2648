#include "archive/package_install.h"

#include "archive/extract_engine.h"
#include "os/file_services.h"
#include "os/staged_file.h"

namespace archive {

os::ShortString GroupDirectory(const os::ShortString& target, uint16_t code) {
  return target + kGroupSubDirNames[static_cast<int>(GroupSubDirectory(code))];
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
    uint16_t code = GroupCode(group.first_name);
    uint8_t component = GroupComponent(code);
    bool selected = component == 0 || (component < kComponentCount && flags[component]);
    if (selected) {
      os::ShortString directory = GroupDirectory(target, code);
      os::ShortString archive_path = directory + group.first_name.view();
      os::ShortString lead_path = directory + group.second_name.view();
      os::MakeDirPath(directory);
      if (hooks.group_started) hooks.group_started(hooks.context, group, code);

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

      os::FileDelete(lead_path);
      if (hooks.before_unpack) hooks.before_unpack(hooks.context, group);
      const int32_t extract_result =
          ExtractArchive(kCommandExtract, archive_path, kSelectAll, directory);
      os::FileDelete(archive_path);
      os::ForgetInProgress(archive_note);
      if (extract_result != kExtractOk) {
        os::FileDelete(lead_path);
        outcome.extract_result = extract_result;
        return stop(InstallFailure::kUnpack, group);
      }
      if (GroupIsDocumentation(code) && flags[kDocumentComponent] && hooks.export_document &&
          !hooks.export_document(hooks.context, lead_path)) {
        return stop(InstallFailure::kExport, group);
      }
    } else {
      offset = group.next_offset;
    }
    if (hooks.progress) hooks.progress(hooks.context, offset, size);
  }
  outcome.offset = offset;
  return outcome;
}

}  // namespace archive
