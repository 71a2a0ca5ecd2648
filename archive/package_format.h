#pragma once
// The package archive's outer layer: a 32-bit signature followed by package groups, one directly
// behind the other up to the end of the file. Each group names the file its inner archive is
// written to (whose base name gives the GroupCode), names its lead file and carries the inner
// archive's bytes. Offsets are into the descrambled image; numbers are little-endian.
//
//   offset  size  field
//   0       13    first name: length byte and room for 12 characters
//   13      13    second name (the lead file): length byte and room for 12 characters
//   26      8     the group check, when it starts with kGroupCheckMark:
//                   26  4  kGroupCheckMark, the bytes "QVGC"
//                   30  4  CRC-32 of the header's other 30 bytes (0 to 25, then 34 to 37)
//   34      4     data size: signed count of the bytes that follow
//   38      n     the inner archive, exactly the bytes written to disk
//
// The group check guards what the inner archive's own checksums cannot: a damaged first name
// gives another GroupCode (another component and directory), a damaged second name another lead
// file, a damaged data size another split between the groups. qpack writes it into every group
// header. A group whose 8 bytes do not start with the mark (packages built before the check was
// written, and packages of other builders, for whom these bytes were free) is taken unchecked, as
// it always was: the installer never gave those bytes a meaning, so no package may be refused
// for what they hold. A damaged mark alone leaves every field the installer reads as it was.
// The inner archive is not covered: its header and entry checksums cover every byte of it that
// the installer reads.
//
// The installer and qpack both take the signature and the group check from here.

#include <cstdint>

#include "os/short_string.h"

namespace archive {

// The first four bytes of every package archive, compared as one little-endian 32-bit number.
// The bytes on disk (descrambled) read "QVPK".
inline constexpr uint32_t kPackageSignature = 0x4B505651;
inline constexpr int32_t kPackageSignatureSize = 4;

inline constexpr int32_t kGroupNameField = 13;  // length byte and 12 characters
inline constexpr int32_t kGroupNameChars = kGroupNameField - 1;
inline constexpr int32_t kGroupFirstNameOffset = 0;
inline constexpr int32_t kGroupSecondNameOffset = kGroupFirstNameOffset + kGroupNameField;
inline constexpr int32_t kGroupCheckOffset = kGroupSecondNameOffset + kGroupNameField;
inline constexpr int32_t kGroupCheckSize = 8;
inline constexpr int32_t kGroupCheckCrcOffset = kGroupCheckOffset + 4;
inline constexpr int32_t kGroupDataSizeOffset = kGroupCheckOffset + kGroupCheckSize;
inline constexpr int32_t kGroupHeaderSize = kGroupDataSizeOffset + 4;
static_assert(kGroupCheckOffset == 26 && kGroupDataSizeOffset == 34 && kGroupHeaderSize == 38);
// The first four bytes of a group check, read as one little-endian number: "QVGC".
inline constexpr uint32_t kGroupCheckMark = 0x43475651;

// One group as read from the image. data points into the caller's image.
struct PackageGroup {
  os::ShortString first_name;   // file name of the inner archive in the group directory
  os::ShortString second_name;  // the group's lead file
  int32_t data_size = 0;
  const uint8_t* data = nullptr;
  int32_t offset = 0;       // where the group's header starts in the image
  int32_t next_offset = 0;  // where the next group starts (offset + header + data size)
};

// GroupCode bits.
inline constexpr uint16_t kGroupComponentMask = 0x00FF;
inline constexpr uint16_t kGroupSubDirMask = 0x0300;
inline constexpr int kGroupSubDirShift = 8;
inline constexpr uint16_t kGroupDocumentation = 0x8000;

enum class GroupSubDir : uint8_t { kTarget = 0, kDocument = 1, kTemplate = 2, kRegister = 3 };

// True when the image begins with kPackageSignature.
bool HasPackageSignature(const uint8_t* image, int32_t size);

enum class GroupCheck : uint8_t {
  kAbsent,   // the 8 bytes do not start with the mark: the header is taken as it stands
  kMatches,  // the mark and the CRC-32 of the other 30 bytes are there
  kDiffers,  // the mark is there, the CRC-32 is not that of the other 30 bytes: damaged
};

// The group check of the kGroupHeaderSize bytes at header.
GroupCheck CheckGroupHeader(const uint8_t* header);

// Writes the group check into the kGroupHeaderSize bytes at header, whose other fields are final.
void SealGroupHeader(uint8_t* header);

// Reads the group whose header starts at offset. The groups end where the image ends: a walk
// stops when offset reaches size (an image of the 4 signature bytes alone has no groups) and
// calls this only for an offset below size. Returns true and fills group when the header
// and the data both lie inside the image, the data size is not negative and both name lengths
// fit their 12-character fields; false otherwise (the image is damaged). Characters of a name
// beyond its length byte are not read.
bool ReadPackageGroup(const uint8_t* image, int32_t size, int32_t offset, PackageGroup& group);

// The group's code: BaseName of the first name read by TextToInt with the default 0, taken as
// an unsigned 16-bit number. A base name that is not a number gives 0.
uint16_t GroupCode(const os::ShortString& first_name);

inline uint8_t GroupComponent(uint16_t code) {
  return code & kGroupComponentMask;
}
inline GroupSubDir GroupSubDirectory(uint16_t code) {
  return static_cast<GroupSubDir>((code & kGroupSubDirMask) >> kGroupSubDirShift);
}
inline bool GroupIsDocumentation(uint16_t code) {
  return (code & kGroupDocumentation) != 0;
}

}  // namespace archive
