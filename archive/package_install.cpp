#include "archive/package_install.h"

#include "archive/extract_engine.h"
#include "os/file_services.h"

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

      os::FileHandle file = os::FileCreate(archive_path, os::kOpenReadWriteShared);
      if (file == -1) {
        os::FileDelete(lead_path);
        os::FileDelete(archive_path);
        return stop(InstallFailure::kCreate, group);
      }
      int32_t written = os::FileWrite(file, group.data, group.data_size);
      os::FileClose(file);
      if (written != group.data_size) {
        os::FileDelete(lead_path);
        os::FileDelete(archive_path);
        return stop(InstallFailure::kWrite, group);
      }
      offset = group.next_offset;

      os::FileDelete(lead_path);
      if (hooks.before_unpack) hooks.before_unpack(hooks.context, group);
      ExtractArchive(kCommandExtract, archive_path, kSelectAll, directory);
      os::FileDelete(archive_path);
      int32_t result = ExtractResult();
      if (result != 0) {
        os::FileDelete(lead_path);
        outcome.extract_result = result;
        return stop(InstallFailure::kUnpack, group);
      }
      if (GroupIsDocumentation(code) && flags[kDocumentComponent] && hooks.export_document) {
        hooks.export_document(hooks.context, lead_path);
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
