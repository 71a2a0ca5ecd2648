#include <algorithm>

#include "archive/archive_format.h"
#include "archive/byte_order.h"
#include "archive/crc32.h"
#include "platform/runtime.h"

namespace archive {

namespace {

// Bytes of a header read at a time for its checksum, behind what the reader already holds.
constexpr int32_t kChecksumChunk = 256;

// A header's checksum as it is worked out over the header's bytes in order, from its type byte
// on. Two extents count (archive_format.h): the whole header, and its fixed part, which ends at
// fixed_end; the checksum at fixed_end is noted on the way.
struct HeaderChecksum {
  uint16_t stored = 0;    // the header's own first two bytes
  int32_t fixed_end = 0;  // header offset where the fixed part ends, at most the header size
  int32_t covered = kHeaderChecksumStart;  // header offset up to which bytes were taken
  uint32_t reg = kCrc32Start;
  bool fixed_part_matches = false;

  static uint16_t Finish(uint32_t reg) { return static_cast<uint16_t>(~reg & 0xFFFF); }

  // Takes count bytes that stand at the header offsets from covered on.
  void Take(const uint8_t* bytes, int32_t count) {
    if (covered < fixed_end && covered + count >= fixed_end) {
      const int32_t part = fixed_end - covered;
      reg = Crc32Update(reg, bytes, part);
      fixed_part_matches = Finish(reg) == stored;
      bytes += part;
      count -= part;
      covered += part;
    }
    reg = Crc32Update(reg, bytes, count);
    covered += count;
  }

  bool Matches() const { return fixed_part_matches || Finish(reg) == stored; }
};

// Takes the header bytes from checksum.covered up to header_size from the archive (the header
// starts at reader.block_start) and moves the reader back to where it was. False when they
// cannot all be read.
bool TakeRestOfHeader(ArchiveReader& reader, HeaderChecksum& checksum, int32_t header_size) {
  if (checksum.covered >= header_size) return true;
  const int64_t back = reader.position;
  MoveArchiveReader(reader, reader.block_start + checksum.covered);
  uint8_t chunk[kChecksumChunk];
  bool complete = true;
  while (checksum.covered < header_size) {
    const int32_t want = std::min(kChecksumChunk, header_size - checksum.covered);
    if (ReadArchiveBytes(reader, chunk, want) != want) {
      complete = false;
      break;
    }
    checksum.Take(chunk, want);
  }
  MoveArchiveReader(reader, back);
  return complete;
}

// The checksum of a header whose fixed part ends at fixed_end, started over head, the header's
// first head_size bytes as the reader already holds them (at least 7, at most the header size).
HeaderChecksum StartHeaderChecksum(const uint8_t* head, int32_t head_size, int32_t fixed_end) {
  HeaderChecksum checksum;
  checksum.stored = LoadLe16(head);
  checksum.fixed_end = fixed_end;
  checksum.Take(head + kHeaderChecksumStart, head_size - kHeaderChecksumStart);
  return checksum;
}

// Whether the header of header_size bytes at reader.block_start carries its checksum, once the
// bytes not yet taken are read.
bool HeaderChecksumMatches(ArchiveReader& reader, HeaderChecksum& checksum, int32_t header_size) {
  return TakeRestOfHeader(reader, checksum, header_size) && checksum.Matches();
}

}  // namespace

FileBlockHeader ParseFileBlockHeader(const uint8_t* bytes) {
  FileBlockHeader h;
  h.header_crc = LoadLe16(bytes + 0);
  h.block_type = bytes[2];
  h.flags = LoadLe16(bytes + 3);
  h.header_size = LoadLe16(bytes + 5);
  h.packed_size = LoadLe32(bytes + 7);
  h.unpacked_size = LoadLe32(bytes + 11);
  h.host_system = bytes[15];
  h.file_crc = LoadLe32(bytes + 16);
  h.stamp = LoadLe32(bytes + 20);
  h.version = bytes[24];
  h.method = bytes[25];
  h.name_size = LoadLe16(bytes + 26);
  h.attributes = LoadLe32(bytes + 28);
  return h;
}

void MoveArchiveReader(ArchiveReader& reader, int64_t position) {
  if (reader.source != nullptr) {
    if (position < 0) QV_RUN_ERROR(platform::kErrorFileSeek);
  } else if (os::FileSeek(reader.file, static_cast<int32_t>(position)) < 0) {
    QV_RUN_ERROR(platform::kErrorFileSeek);
  }
  reader.position = position;
}

// The one place where a read meets the system: a system error is fatal, a short count (end of
// file) is the caller's to judge.
int32_t ReadArchiveBytes(ArchiveReader& reader, uint8_t* buffer, int32_t count) {
  const ArchiveSource* source = reader.source;
  int32_t n = source != nullptr ? source->read_at(source->context, reader.position, buffer, count)
                                : os::FileRead(reader.file, buffer, count);
  if (n < 0) QV_RUN_ERROR(platform::kErrorFileRead);
  reader.position += n;
  return n;
}

bool ReadArchiveStart(ArchiveReader& reader) {
  reader.solid = false;
  reader.damage = BlockDamage::kNone;
  reader.block_start = kMarkerSize;
  MoveArchiveReader(reader, 0);
  uint8_t marker[kMarkerSize];
  if (ReadArchiveBytes(reader, marker, kMarkerSize) != kMarkerSize) return false;
  if (!std::equal(kMarkerBlock.begin(), kMarkerBlock.end(), marker)) return false;
  uint8_t main[kMainHeaderSize];
  if (ReadArchiveBytes(reader, main, kMainHeaderSize) != kMainHeaderSize) return false;
  uint16_t flags = LoadLe16(main + 3);
  uint16_t header_size = LoadLe16(main + 5);
  // A main header shorter than the part that was read, or one that reaches past the end of the
  // file, is not something a writer produces.
  int64_t first_block = kMarkerSize + static_cast<int64_t>(header_size);
  if (header_size < kMainHeaderSize || first_block > reader.file_size) return false;
  HeaderChecksum checksum = StartHeaderChecksum(main, kMainHeaderSize, kMainHeaderSize);
  if (!HeaderChecksumMatches(reader, checksum, header_size)) {
    reader.damage = BlockDamage::kHeaderChecksum;
    return false;
  }
  reader.solid = (flags & kMainFlagSolid) != 0;
  MoveArchiveReader(reader, first_block);
  return true;
}

int32_t ReadFileBlock(ArchiveReader& reader) {
  reader.damage = BlockDamage::kNone;
  auto damaged = [&reader](BlockDamage why) {
    reader.damage = why;
    return kBlockDamaged;
  };
  for (;;) {
    reader.header = FileBlockHeader{};
    reader.entry_name = os::ShortString();
    if (reader.position > reader.file_size) {
      reader.block_start = reader.position;
      reader.next_block_pos = reader.position;
      return damaged(BlockDamage::kStartsPastEnd);
    }
    MoveArchiveReader(reader, reader.position);
    reader.block_start = reader.position;
    // Zeroed first: what a short read does not deliver parses as 0, so no field holds a guess.
    uint8_t bytes[kFileBlockFixedSize] = {};
    int32_t n = ReadArchiveBytes(reader, bytes, kFileBlockFixedSize);
    if (n == 0) {
      reader.next_block_pos = reader.block_start;
      return kArchiveEnd;
    }
    reader.header = ParseFileBlockHeader(bytes);
    const FileBlockHeader& h = reader.header;
    if (n < kBlockPrefixSize) return damaged(BlockDamage::kShortHeader);
    if (h.header_size < kBlockPrefixSize) return damaged(BlockDamage::kHeaderSize);
    int64_t header_end = reader.block_start + h.header_size;
    reader.next_block_pos = header_end + ((h.flags & kBlockHasData) ? int64_t{h.packed_size} : 0);
    if (header_end > reader.file_size) return damaged(BlockDamage::kHeaderPastEnd);
    if (h.block_type != kFileBlockType) {
      // Another kind of block is passed over whole; it must end inside the file, and its header
      // must be sound: a file block whose type byte is damaged would otherwise vanish unseen.
      if (reader.next_block_pos > reader.file_size) return damaged(BlockDamage::kBlockPastEnd);
      const int32_t head_size = std::min<int32_t>(n, h.header_size);
      HeaderChecksum checksum = StartHeaderChecksum(
          bytes, head_size, std::min<int32_t>(kOtherBlockFixedSize, h.header_size));
      if (!HeaderChecksumMatches(reader, checksum, h.header_size)) {
        return damaged(BlockDamage::kHeaderChecksum);
      }
      reader.position = reader.next_block_pos;
      continue;
    }
    int64_t name_end = reader.block_start + kFileBlockFixedSize + int64_t{h.name_size};
    if (n < kFileBlockFixedSize || name_end > header_end) {
      return damaged(BlockDamage::kHeaderSize);
    }
    if (h.name_size > kEntryNameCapacity) return damaged(BlockDamage::kNameTooLong);
    char name[kEntryNameCapacity];
    if (ReadArchiveBytes(reader, reinterpret_cast<uint8_t*>(name), h.name_size) != h.name_size) {
      return damaged(BlockDamage::kHeaderPastEnd);
    }
    HeaderChecksum checksum =
        StartHeaderChecksum(bytes, kFileBlockFixedSize, kFileBlockFixedSize + h.name_size);
    checksum.Take(reinterpret_cast<const uint8_t*>(name), h.name_size);
    if (!HeaderChecksumMatches(reader, checksum, h.header_size)) {
      return damaged(BlockDamage::kHeaderChecksum);
    }
    std::replace(name, name + h.name_size, '/', '\\');
    reader.entry_name = os::ShortString(std::string_view(name, h.name_size));
    return n + h.name_size;
  }
}

std::string_view BlockDamageText(BlockDamage damage) {
  switch (damage) {
    case BlockDamage::kNone:
      return "not damaged";
    case BlockDamage::kShortHeader:
      return "fewer than 7 header bytes before the end of the file";
    case BlockDamage::kHeaderSize:
      return "its header size is too small for what the header holds";
    case BlockDamage::kHeaderPastEnd:
      return "its header runs past the end of the file";
    case BlockDamage::kBlockPastEnd:
      return "it runs past the end of the file";
    case BlockDamage::kNameTooLong:
      return "its name is longer than 255 characters";
    case BlockDamage::kStartsPastEnd:
      return "the data of the entry before it runs past the end of the file";
    case BlockDamage::kHeaderChecksum:
      return "its header checksum does not match (the header is damaged)";
  }
  return "damaged";
}

}  // namespace archive
