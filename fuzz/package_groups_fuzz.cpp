// Fuzz target: arbitrary bytes as a descrambled package archive (signature, then groups). The
// check that guards the installer must accept only images whose every group lies inside the
// image and whose names stay inside the group directory; a sound image is then walked group by
// group as the installation run walks it, and a target of "" keeps every name relative.
//
// A group header whose 8 check bytes are not zero must carry its group check, which a mutated
// header rarely does; so each input is also run with every group header it walks to sealed
// (SealedGroups), which must then pass the group check.
//
// The installer reads its package in place, one header at a time (archive/package_reader.h):
// that walk must refuse exactly what the check over the whole image refuses, at the same group.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/byte_order.h"
#include "archive/package_check.h"
#include "archive/package_format.h"
#include "archive/package_reader.h"

namespace {

// The image with the group check written into every group header that the walk reaches, as
// far as the data sizes lead forward inside it.
std::vector<uint8_t> SealedGroups(std::vector<uint8_t> image) {
  const auto image_size = static_cast<int32_t>(image.size());
  int32_t offset = archive::kPackageSignatureSize;
  while (image_size - offset >= archive::kGroupHeaderSize) {
    uint8_t* header = image.data() + offset;
    archive::SealGroupHeader(header);
    if (archive::CheckGroupHeader(header) != archive::GroupCheck::kMatches) std::abort();
    const auto data_size =
        static_cast<int32_t>(archive::LoadLe32(header + archive::kGroupDataSizeOffset));
    if (data_size < 0 || data_size > image_size - offset - archive::kGroupHeaderSize) break;
    offset += archive::kGroupHeaderSize + data_size;
  }
  return image;
}

void CheckImage(const std::vector<uint8_t>& image) {
  const auto image_size = static_cast<int32_t>(image.size());

  const archive::PackageCheck check = archive::CheckPackageGroups(image.data(), image_size);
  archive::PackageFile package;
  const archive::PackageOpen opened = archive::OpenPackageImage(image.data(), image_size, package);
  if (opened.check.fault != check.fault || opened.check.group_number != check.group_number ||
      (check.fault != archive::PackageFault::kNone && opened.check.offset != check.offset)) {
    std::abort();
  }
  if (check.fault != archive::PackageFault::kNone) {
    if (check.group_number < 1 || check.offset < archive::kPackageSignatureSize ||
        check.offset >= image_size) {
      std::abort();
    }
    return;
  }
  int32_t offset = archive::kPackageSignatureSize;
  while (offset < image_size) {
    archive::PackageGroup group;
    if (!archive::ReadPackageGroup(image.data(), image_size, offset, group)) std::abort();
    // The lead may be a Unix entry's path ("bin/qv"), each part of it a safe name.
    if (!archive::IsSafeGroupName(group.first_name) || !archive::IsSafeLeadName(group.second_name))
      std::abort();
    if (group.next_offset <= offset || group.next_offset > image_size) std::abort();
    if (archive::CheckGroupHeader(image.data() + offset) == archive::GroupCheck::kDiffers) {
      std::abort();
    }
    (void)archive::GroupCode(group.first_name);
    offset = group.next_offset;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // The signature is given, so that every input reaches the groups.
  std::vector<uint8_t> image(archive::kPackageSignatureSize + size);
  archive::StoreLe32(image.data(), archive::kPackageSignature);
  if (size != 0) std::memcpy(image.data() + archive::kPackageSignatureSize, data, size);
  CheckImage(image);
  const std::vector<uint8_t> sealed = SealedGroups(image);
  if (sealed != image) CheckImage(sealed);
  return 0;
}
