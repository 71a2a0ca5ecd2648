#pragma once
// One walk over the blocks of an inner archive, for every qpack command that looks at them
// without the extraction engine: `qpack l`, `qpack bin list` and the header walk of `qpack bin
// verify`. Each block is handed out before the walk looks past it, so that an entry whose data
// runs past the end is still listed (and checked) before the walk stops at it; every command
// names the same faults in the same words.

#include <cstdint>
#include <string>

#include "archive/archive_format.h"

namespace tools {

enum class WalkFault {
  kNone,
  kNotArchive,  // no marker block or main header at the start
  kDamaged,     // a block the reader finds damaged (its header checksum among the causes)
  kRunsPast,    // an entry whose data runs past the end of the archive
};

struct BlockWalk {
  archive::ArchiveReader reader;  // the caller sets file or source, and file_size, first
  bool started = false;
  bool given = false;  // a file block has been handed out
  bool done = false;
  WalkFault fault = WalkFault::kNone;
  std::string fault_text;  // what the fault is, in the words every command prints
};

// Reads the archive's start (its marker and main header); false at a fault. NextFileBlock does
// it when it has not been done.
bool StartBlockWalk(BlockWalk& walk);

// Steps to the next file block: true with walk.reader.header, entry_name and block_start
// filled; false at the end or at a fault (walk.fault and walk.fault_text).
bool NextFileBlock(BlockWalk& walk);

}  // namespace tools
