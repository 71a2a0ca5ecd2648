/*
 * Walks an inner archive's blocks through an ArchiveReader, handing out each file block before
 * stepping past it, and turns every reader fault into a fixed message. StartBlockWalk reads the
 * marker and main header once. NextFileBlock then moves to the last block's next_block_pos, but
 * first StopWhereDataRunsPast stops the walk when that position lies past the end of the file.
 * Each stop goes through Stop, which sets done, fault and fault_text together, so later calls give
 * false.
 */
#include "archive/block_walk.h"

#include "os/shown_text.h"

namespace archive {
namespace {

// Gives false so that callers can return its result as their own.
bool Stop(BlockWalk& walk, WalkFault fault, std::string text) {
  walk.done = true;
  walk.fault = fault;
  walk.fault_text = std::move(text);
  return false;
}

}  // namespace

bool StartBlockWalk(BlockWalk& walk) {
  // A repeated call reports the first outcome: false only when the walk stopped at a fault, true
  // while it runs or after a clean end.
  if (walk.started) return !walk.done || walk.fault == WalkFault::kNone;
  walk.started = true;
  ArchiveReader& reader = walk.reader;
  if (ReadArchiveStart(reader)) return true;
  // ReadArchiveStart sets damage only when the main header's checksum fails; every other failure
  // leaves kNone and reads as not an archive.
  if (reader.damage != BlockDamage::kNone) {
    return Stop(walk, WalkFault::kDamaged, DamagedBlockText(reader.block_start, reader.damage));
  }
  return Stop(walk, WalkFault::kNotArchive, std::string(kNotArchiveText));
}

bool StopWhereDataRunsPast(BlockWalk& walk) {
  const ArchiveReader& reader = walk.reader;
  // A next position exactly at the end of the file is a clean end, not a fault.
  if (walk.done || !walk.given || reader.next_block_pos <= reader.file_size) return false;
  // Nothing behind the block can be found when its data does not end in the archive.
  const int64_t data_start = reader.block_start + reader.header.header_size;
  // Example: file_size 100, block_start 50 and header_size 40 give data_start 90 and 10 bytes
  // left.
  const int64_t left = reader.file_size - data_start;
  Stop(walk, WalkFault::kRunsPast,
       ShownEntryName(reader.entry_name, reader.header) +
           ": its data runs past the end of the archive (packed size " +
           std::to_string(reader.header.packed_size) + ", " + std::to_string(left) +
           (left == 1 ? " byte" : " bytes") + " left in it)");
  return true;
}

bool NextFileBlock(BlockWalk& walk) {
  if (walk.done) return false;
  ArchiveReader& reader = walk.reader;
  if (!walk.started && !StartBlockWalk(walk)) return false;
  if (walk.given) {
    if (StopWhereDataRunsPast(walk)) return false;
    // This is reached only once the data is known to end inside the file.
    reader.position = reader.next_block_pos;
  }
  const int32_t n = ReadFileBlock(reader);
  if (n == kArchiveEnd) {
    walk.done = true;
    return false;
  }
  if (n < 0) {
    return Stop(walk, WalkFault::kDamaged, DamagedBlockText(reader.block_start, reader.damage));
  }
  walk.given = true;
  return true;
}

std::string DamagedBlockText(int64_t block_start, BlockDamage damage) {
  // ReadArchiveStart reports main-header damage with block_start 7 (kMarkerSize), and no other
  // block starts there.
  const char* block = block_start == kMarkerSize ? "main header" : "block";
  return std::string("damaged ") + block + " at offset " + std::to_string(block_start) + ": " +
         std::string(BlockDamageText(damage));
}

std::string ShownEntryName(const os::ShortString& name, const FileBlockHeader& header) {
  // Unix paths are shown with "/" again, undoing the reader's turn of "/" into "\".
  if (!IsUnixEntry(header)) return os::ShownText(name.view(), os::TextCode::kCp437);
  std::string path(name.view());
  for (char& c : path)
    if (c == '\\') c = '/';
  return os::ShownText(path, os::TextCode::kUtf8);
}

}  // namespace archive
