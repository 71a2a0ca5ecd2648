/*
 * Decides whether the groups of a package image may be installed, refusing a header whose group
 * check differs, a header or data that does not fit the image or has an out-of-range field, and
 * names that would leave the group directory. CheckPackageGroup tests one header in that order,
 * and on a refusal still fills in the names it can so that a message can show them.
 * CheckPackageGroups walks the groups from behind the signature by each group's next_offset and
 * stops at the first fault. DescribePackageFault turns a fault into a phrase.
 */
#include "archive/package_check.h"

#include "os/shown_text.h"

namespace archive {

namespace {

// The name fields as they stand in the header, read without the length check of
// ReadPackageGroup, so that a refused group can still be named in a message.
void ReadNamesLoosely(const uint8_t* image, int32_t size, int32_t offset, PackageGroup& group) {
  // The names need only the first 26 bytes, so a header cut short by the end of the image still
  // names its group; with fewer bytes left the names stay as they are.
  if (size - offset < kGroupCheckOffset) return;
  for (int32_t field : {kGroupFirstNameOffset, kGroupSecondNameOffset}) {
    const uint8_t* p = image + offset + field;
    // A length byte over 12, say 200, is clamped to 12 characters here, where ReadPackageGroup
    // refuses it.
    int length = p[0] < kGroupNameChars ? p[0] : kGroupNameChars;
    os::ShortString name(std::string_view(reinterpret_cast<const char*>(p + 1), length));
    (field == kGroupFirstNameOffset ? group.first_name : group.second_name) = name;
  }
}

}  // namespace

bool IsSafeGroupName(const os::ShortString& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name.view()) {
    if (c == '\\' || c == '/' || c == ':') return false;
    if (os::IsControlByte(static_cast<uint8_t>(c))) return false;
  }
  return true;
}

bool IsSafeLeadName(const os::ShortString& name) {
  const std::string_view text = name.view();
  std::size_t start = 0;
  // Each "/"-separated part must be a safe name on its own, so "bin/qv" passes while "/qv", "bin/"
  // and "a//b" fail on their empty part.
  for (;;) {
    const std::size_t end = text.find('/', start);
    const std::string_view part =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!IsSafeGroupName(os::ShortString(part))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

PackageFault CheckPackageGroup(const uint8_t* image, int32_t size, int32_t offset,
                               PackageGroup& group) {
  // A header with a check that fails is damaged, whatever its fields would say on their own.
  if (offset >= 0 && size - offset >= kGroupHeaderSize &&
      CheckGroupHeader(image + offset) == GroupCheck::kDiffers) {
    group = PackageGroup{};
    ReadNamesLoosely(image, size, offset, group);
    return PackageFault::kHeaderChecksum;
  }
  // Reached only with an absent or matching check. On false the group has already been reset by
  // ReadPackageGroup, and only its names are filled back in.
  if (!ReadPackageGroup(image, size, offset, group)) {
    ReadNamesLoosely(image, size, offset, group);
    return PackageFault::kGroupDamaged;
  }
  if (!IsSafeGroupName(group.first_name)) return PackageFault::kUnsafeFirstName;
  if (!IsSafeLeadName(group.second_name)) return PackageFault::kUnsafeSecondName;
  return PackageFault::kNone;
}

PackageCheck CheckPackageGroups(const uint8_t* image, int32_t size) {
  PackageCheck check;
  int32_t offset = kPackageSignatureSize;
  int32_t number = 0;
  // A sound image ends exactly at size, since each accepted group moves offset on by at least its
  // 38 header bytes; an image of the signature alone gives kNone with group_number 0.
  while (offset < size) {
    ++number;
    PackageGroup group;
    const PackageFault fault = CheckPackageGroup(image, size, offset, group);
    if (fault != PackageFault::kNone) {
      check.fault = fault;
      check.group_number = number;
      check.offset = offset;
      check.group = group;
      return check;
    }
    offset = group.next_offset;
  }
  return check;
}

const char* DescribePackageFault(PackageFault fault) {
  switch (fault) {
    case PackageFault::kNone:
      return "sound";
    case PackageFault::kGroupDamaged:
      return "its header or data runs past the end of the package, or a field is out of range";
    case PackageFault::kUnsafeFirstName:
      return "its archive file name is empty, \".\", \"..\" or holds a path, drive or control byte";
    case PackageFault::kUnsafeSecondName:
      return "its lead file name is empty, \".\", \"..\" or holds a path, drive or control byte";
    case PackageFault::kHeaderChecksum:
      return "its header checksum does not match (the header is damaged)";
  }
  return "unknown fault";
}

}  // namespace archive
