/*
 * Reads and seals the outer layer of a package: the signature test, the CRC-32 group check over a
 * header, the bounds-checked parse of one group header, and the numeric group code taken from the
 * first name. SealGroupHeader and CheckGroupHeader share GroupHeaderCrc, so a header sealed after
 * its other fields are final reads back as kMatches.
 */
#include "archive/package_format.h"

#include "archive/byte_order.h"
#include "archive/crc32.h"
#include "os/text_utils.h"

namespace archive {

bool HasPackageSignature(const uint8_t* image, int32_t size) {
  return size >= kPackageSignatureSize && LoadLe32(image) == kPackageSignature;
}

namespace {

// CRC-32 of the group header's bytes around its group check.
uint32_t GroupHeaderCrc(const uint8_t* header) {
  uint32_t reg = Crc32Update(kCrc32Start, header, kGroupCheckOffset);
  // Skips the 8 check bytes, covering bytes 0 to 25 and then 34 to 37, so writing the mark and the
  // CRC does not change the value computed over the rest.
  reg = Crc32Update(reg, header + kGroupDataSizeOffset, kGroupHeaderSize - kGroupDataSizeOffset);
  return ~reg;
}

// A name field: length byte, then the characters. false when the length does not fit.
bool ReadGroupName(const uint8_t* field, os::ShortString& name) {
  uint8_t length = field[0];
  if (length > kGroupNameChars) return false;
  name = os::ShortString(std::string_view(reinterpret_cast<const char*>(field + 1), length));
  return true;
}

}  // namespace

GroupCheck CheckGroupHeader(const uint8_t* header) {
  if (LoadLe32(header + kGroupCheckOffset) != kGroupCheckMark) return GroupCheck::kAbsent;
  return LoadLe32(header + kGroupCheckCrcOffset) == GroupHeaderCrc(header) ? GroupCheck::kMatches
                                                                           : GroupCheck::kDiffers;
}

void SealGroupHeader(uint8_t* header) {
  StoreLe32(header + kGroupCheckOffset, kGroupCheckMark);
  StoreLe32(header + kGroupCheckCrcOffset, GroupHeaderCrc(header));
}

bool ReadPackageGroup(const uint8_t* image, int32_t size, int32_t offset, PackageGroup& group) {
  group = PackageGroup{};
  if (offset < 0 || size < 0 || offset > size || size - offset < kGroupHeaderSize) return false;
  const uint8_t* header = image + offset;
  int32_t data_size = static_cast<int32_t>(LoadLe32(header + kGroupDataSizeOffset));
  int32_t data_start = offset + kGroupHeaderSize;
  // Compared against what remains rather than added up, so no sum can overflow: with size 100 and
  // offset 4, data starts at 42 and at most 58 bytes fit, making next_offset 100. A stored value
  // of 0x80000000 or more reads as negative and is refused.
  if (data_size < 0 || data_size > size - data_start) return false;
  if (!ReadGroupName(header + kGroupFirstNameOffset, group.first_name)) return false;
  if (!ReadGroupName(header + kGroupSecondNameOffset, group.second_name)) return false;
  group.data_size = data_size;
  group.data = image + data_start;
  group.offset = offset;
  group.next_offset = data_start + data_size;
  return true;
}

uint16_t GroupCode(const os::ShortString& first_name) {
  return static_cast<uint16_t>(os::TextToInt(os::BaseName(first_name), 0));
}

}  // namespace archive
