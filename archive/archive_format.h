#pragma once
// The inner archive: one archive in the RAR 1.5 block layout, read from a file on disk (or from
// an ArchiveSource, archive/archive_source.h).
//
//   offset 0   marker block, the 7 bytes 52 61 72 21 1A 07 00; nothing may precede it
//   offset 7   main header; its first 13 bytes are read:
//                0 checksum (2)  2 type (1)  3 flags (2, bit 3 = solid)
//                5 header size (2)  7 reserved (6)
//              the first block starts at 7 + header size
//   then       blocks up to the end of the file. Each is read as a 32-byte file block header:
//                0 checksum (2)  2 type (1, 0x74 = file block)  3 flags (2)  5 header size (2)
//                7 packed size (4)  11 unpacked size (4)  15 host system (1)  16 file CRC (4)
//                20 DosStamp (4)  24 version (1)  25 method (1)  26 name size (2)
//                28 attributes (4)  32 name (name size bytes)
//              the data area follows at block start + header size, packed size bytes long
//
// The reader checks that every size leads forward and stays inside the file, and that every
// header, the main header's included, carries its checksum: the low 16 bits of the CRC-32 of
// the header from its type byte (offset 2) to its end. Where a header holds more than its fixed
// part (an archive comment inside the main header, a file comment behind a name), the format's
// own archiver leaves the extra bytes out of the checksum, and other writers take the whole
// header: either extent is accepted, the fixed part being the main header's 13 bytes, a file
// block's 32 bytes and name, and the first 13 bytes of a block of any other type (a comment
// block's fixed part). Every field the reader uses lies inside both extents. The marker block is
// fixed bytes. Anything else is damage, which the extraction engine reports as result 2.

#include <array>
#include <cstdint>
#include <string_view>

#include "archive/archive_source.h"
#include "os/file_services.h"
#include "os/short_string.h"

namespace archive {

inline constexpr std::array<uint8_t, 7> kMarkerBlock = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
inline constexpr int32_t kMarkerSize = static_cast<int32_t>(kMarkerBlock.size());
inline constexpr int32_t kMainHeaderSize = 13;      // bytes of the main header read
inline constexpr uint16_t kMainFlagSolid = 0x0008;  // SolidArchive
inline constexpr int32_t kBlockPrefixSize = 7;      // checksum, type, flags, header size
inline constexpr int32_t kFileBlockFixedSize = 32;  // fixed part of a file block
inline constexpr uint8_t kFileBlockType = 0x74;
// A header's checksum covers it from its type byte on.
inline constexpr int32_t kHeaderChecksumStart = 2;
// The fixed part of a block of another type that its checksum may cover alone.
inline constexpr int32_t kOtherBlockFixedSize = 13;

// FileBlockHeader flags.
inline constexpr uint16_t kFileContinuedFromPrevious = 0x0001;
inline constexpr uint16_t kFileContinuedInNext = 0x0002;
inline constexpr uint16_t kFileEncrypted = 0x0004;
inline constexpr uint16_t kBlockHasData = 0x8000;

inline constexpr uint8_t kExtractVersion = 15;  // the only version the engine extracts
inline constexpr uint8_t kMethodStored = 0x30;  // "0"; every other method is version-15 packing
inline constexpr uint32_t kAttrDirectoryEntry = 0x10;

// Host systems of a file block. An entry made on a Unix host has its name in UTF-8 bytes, a
// relative path whose parts are separated by "/" (or the format's own "\"), and its attributes
// are the Unix mode: the file type in the bits of kUnixTypeMask, the permission bits below.
// Every other host value is a DOS entry: a name in code page 437 of which only the last
// component counts, and DOS attributes.
inline constexpr uint8_t kHostMsDos = 0;
inline constexpr uint8_t kHostUnix = 3;
inline constexpr uint32_t kUnixTypeMask = 0170000;
inline constexpr uint32_t kUnixRegular = 0100000;
inline constexpr uint32_t kUnixDirectory = 0040000;
// rwx for user, group and other: the only mode bits ever given to a file (never set-user-ID,
// set-group-ID or sticky).
inline constexpr uint32_t kUnixPermissionBits = 0777;
// A part of a Unix path is at most this many bytes (the usual limit of a file name).
inline constexpr std::size_t kUnixPartLimit = 255;

inline constexpr std::size_t kEntryNameCapacity = os::kShortStringCapacity;

// The fixed part of a block, as read at the block start (all 0 before a read).
struct FileBlockHeader {
  uint16_t header_crc = 0;
  uint8_t block_type = 0;
  uint16_t flags = 0;
  uint16_t header_size = 0;
  uint32_t packed_size = 0;
  uint32_t unpacked_size = 0;
  uint8_t host_system = 0;
  uint32_t file_crc = 0;
  os::DosStamp stamp = 0;
  uint8_t version = 0;
  uint8_t method = 0;
  uint16_t name_size = 0;
  uint32_t attributes = 0;
};

// Whether the entry was made on a Unix host (its name a path, its attributes the Unix mode).
inline bool IsUnixEntry(const FileBlockHeader& h) {
  return h.host_system == kHostUnix;
}
// Whether the entry stands for a directory: by its Unix file type, or by the DOS attribute (a
// Unix mode's bit 0x10 is the group's write permission).
inline bool IsDirectoryEntry(const FileBlockHeader& h) {
  return IsUnixEntry(h) ? (h.attributes & kUnixTypeMask) == kUnixDirectory
                        : (h.attributes & kAttrDirectoryEntry) != 0;
}

// Interprets 32 bytes as a FileBlockHeader.
FileBlockHeader ParseFileBlockHeader(const uint8_t* bytes);

// Why ReadFileBlock took a block for damaged.
enum class BlockDamage : uint8_t {
  kNone,
  kShortHeader,    // fewer than 7 header bytes before the end of the file
  kHeaderSize,     // a header size below 7, or a file block's too small for its fixed part and name
  kHeaderPastEnd,  // the header runs past the end of the file
  kBlockPastEnd,   // a block of another type runs past the end of the file
  kNameTooLong,    // a stored name longer than an EntryName holds
  kStartsPastEnd,  // it would start past the end of the file (the data before it runs past it)
  kHeaderChecksum,  // its header does not carry its checksum: a byte of it is damaged
};

// Reading state over one open inner archive file, or over a source when one is set (file then
// stays -1).
struct ArchiveReader {
  os::FileHandle file = -1;
  const ArchiveSource* source = nullptr;
  int64_t file_size = 0;
  int64_t position = 0;        // where the next read starts
  bool solid = false;          // SolidArchive, from the main header
  FileBlockHeader header;      // the current block
  os::ShortString entry_name;  // EntryName: the stored name with every "/" turned into "\"
  int64_t block_start = 0;     // where the current block starts
  int64_t next_block_pos = 0;  // NextBlockPos of the current block
  // Why the last ReadFileBlock gave kBlockDamaged, or why ReadArchiveStart gave false when the
  // main header's checksum failed (block_start then 7, the main header's start).
  BlockDamage damage = BlockDamage::kNone;
};

// Results of ReadFileBlock besides a positive byte count.
inline constexpr int32_t kArchiveEnd = 0;
inline constexpr int32_t kBlockDamaged = -1;

// Reads the marker and the main header of reader.file from its start. Returns true, sets
// reader.solid and positions the file at 7 plus the main header's size when the marker matches
// in every byte, 13 main-header bytes follow, the main header size is at least 13, the first
// block position lies inside the file and the main header carries its checksum. Returns false
// otherwise (not an archive, or damaged); reader.damage is kHeaderChecksum, with
// reader.block_start 7, when only the checksum failed, and kNone for every other reason.
// A system error while reading or positioning is fatal runtime error kErrorFileRead or
// kErrorFileSeek (platform/runtime.h).
// REQUIRES: reader.file open; reader.file_size set to the file's size.
bool ReadArchiveStart(ArchiveReader& reader);

// Reads the next file block at reader.position (the file is first moved there), passing over blocks
// of other types. Returns the bytes read for it (32 plus the name size) with the file positioned
// just behind the name, kArchiveEnd when no byte at all is left where the block should start, or
// kBlockDamaged when the block is damaged: fewer than 7 header bytes, a header size below 7, a
// block that runs past the end of the file, a header (of any block type) without its checksum,
// or a file block whose fixed part or name runs past its header size or the end of the file, or
// whose name is longer than an EntryName can hold; also a
// block that would start past the end of the file, which is where a walk lands behind a data area
// that runs past it (the position is never handed to the system then: a packed size of 2 GiB or
// more leads beyond what the 32-bit file services can reach). reader.damage says which. A file
// block's own data area may run past the end of the file (a truncated entry); the engine finds
// that when it reads the data or moves past it. System errors as for ReadArchiveStart.
int32_t ReadFileBlock(ArchiveReader& reader);

// What a BlockDamage means, for messages: "its header runs past the end of the file".
std::string_view BlockDamageText(BlockDamage damage);

// Moves to position (reader.position follows). A system error is fatal (kErrorFileSeek).
void MoveArchiveReader(ArchiveReader& reader, int64_t position);

// Reads up to count bytes at reader.position and moves past them. Returns the count read (below
// count at the end); a system error is fatal (kErrorFileRead).
int32_t ReadArchiveBytes(ArchiveReader& reader, uint8_t* buffer, int32_t count);

}  // namespace archive
