// Fuzz target: arbitrary bytes as a descrambled package archive (signature, then groups). The
// check that guards the installer must accept only images whose every group lies inside the
// image and whose names stay inside the group directory; a sound image is then walked group by
// group as the installation run walks it, and a target of "" keeps every name relative.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/byte_order.h"
#include "archive/package_check.h"
#include "archive/package_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // The signature is given, so that every input reaches the groups.
  std::vector<uint8_t> image(archive::kPackageSignatureSize + size);
  archive::StoreLe32(image.data(), archive::kPackageSignature);
  if (size != 0) std::memcpy(image.data() + archive::kPackageSignatureSize, data, size);
  const auto image_size = static_cast<int32_t>(image.size());

  const archive::PackageCheck check = archive::CheckPackageGroups(image.data(), image_size);
  if (check.fault != archive::PackageFault::kNone) {
    if (check.group_number < 1 || check.offset < archive::kPackageSignatureSize ||
        check.offset >= image_size) {
      std::abort();
    }
    return 0;
  }
  int32_t offset = archive::kPackageSignatureSize;
  while (offset < image_size) {
    archive::PackageGroup group;
    if (!archive::ReadPackageGroup(image.data(), image_size, offset, group)) std::abort();
    if (!archive::IsSafeGroupName(group.first_name) || !archive::IsSafeGroupName(group.second_name))
      std::abort();
    if (group.next_offset <= offset || group.next_offset > image_size) std::abort();
    (void)archive::GroupCode(group.first_name);
    offset = group.next_offset;
  }
  return 0;
}
