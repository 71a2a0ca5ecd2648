/*
 * Walks an archive's blocks one file block per call, keeping in BlockWalk whether the start was
 * read, whether a block is out, and any fault with its text. The start is read once. Each later
 * step first checks that the last block's data ends inside the archive, then seeks past that data
 * and reads the next header.
 */
#include "tools/qpack/block_walk.h"

#include "tools/qpack/listing_text.h"

namespace tools {
namespace {

// Returns false so that callers can end with `return Stop(...)`. Setting done makes every later
// NextFileBlock return false at once.
bool Stop(BlockWalk& walk, WalkFault fault, std::string text) {
  walk.done = true;
  walk.fault = fault;
  walk.fault_text = std::move(text);
  return false;
}

}  // namespace

bool StartBlockWalk(BlockWalk& walk) {
  // A second call repeats the outcome: true unless the walk has ended at a fault.
  if (walk.started) return !walk.done || walk.fault == WalkFault::kNone;
  walk.started = true;
  archive::ArchiveReader& reader = walk.reader;
  if (archive::ReadArchiveStart(reader)) return true;
  if (reader.damage != archive::BlockDamage::kNone) {
    return Stop(walk, WalkFault::kDamaged, DamagedBlockText(reader.block_start, reader.damage));
  }
  return Stop(walk, WalkFault::kNotArchive, "not an archive (its marker or main header is wrong)");
}

bool NextFileBlock(BlockWalk& walk) {
  if (walk.done) return false;
  archive::ArchiveReader& reader = walk.reader;
  if (!walk.started && !StartBlockWalk(walk)) return false;
  if (walk.given) {
    // The block handed out last: nothing behind it can be found when its data does not end in
    // the archive.
    if (reader.next_block_pos > reader.file_size) {
      // Example: a block at offset 100 with a 40-byte header in a 1000-byte archive gives "860
      // bytes left in it".
      const int64_t data_start = reader.block_start + reader.header.header_size;
      return Stop(walk, WalkFault::kRunsPast,
                  ShownName(reader.entry_name) +
                      ": its data runs past the end of the archive (packed size " +
                      std::to_string(reader.header.packed_size) + ", " +
                      std::to_string(reader.file_size - data_start) + " bytes left in it)");
    }
    reader.position = reader.next_block_pos;
  }
  const int32_t n = archive::ReadFileBlock(reader);
  if (n == archive::kArchiveEnd) {
    walk.done = true;
    return false;
  }
  if (n < 0) {
    return Stop(walk, WalkFault::kDamaged, DamagedBlockText(reader.block_start, reader.damage));
  }
  walk.given = true;
  return true;
}

}  // namespace tools
