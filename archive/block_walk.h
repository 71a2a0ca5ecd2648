#pragma once
// The one walk over the blocks of an inner archive, for everything that reads them in order:
// the extraction engine (the installer's unpacking, `qpack x` and `t`, `bin extract`), and what
// qpack reads without the engine (`qpack l`, `bin list`, the header walk of `bin verify`). Each
// file block is handed out before the walk looks past it, so that an entry whose data runs past
// the end is still listed (checked, unpacked as far as it goes) before the walk stops at it.
//
// The walk also words its faults, here and nowhere else, so that every command names the same
// fault in the same words.

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/archive_format.h"
#include "os/short_string.h"

namespace archive {

enum class WalkFault : uint8_t {
  kNone,
  kNotArchive,  // no marker block or main header at the start
  kDamaged,     // a block the reader finds damaged (its header checksum among the causes)
  kRunsPast,    // an entry whose data runs past the end of the archive
};

struct BlockWalk {
  ArchiveReader reader;  // the caller sets file or source, and file_size, first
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

// Stops the walk with kRunsPast when the data of the block handed out last runs past the end
// of the archive, as its next step would: for a reader that ends inside that block (the engine,
// whose data ran out under it), so that the walk says why. True when it stopped so.
bool StopWhereDataRunsPast(BlockWalk& walk);

// The words of the walk's faults.
inline constexpr std::string_view kNotArchiveText =
    "not an archive (its marker or main header is wrong)";
// "damaged block at offset N: WHY", for a block ReadFileBlock took for damaged at block_start;
// "damaged main header at offset 7: WHY" for the main header, which ReadArchiveStart found
// damaged (the only block that starts there).
std::string DamagedBlockText(int64_t block_start, BlockDamage damage);

// An entry's name as messages show it: a Unix entry's path with "/" between its parts
// ("bin/mintleaf"), any other entry's name as stored (code page 437), in UTF-8 with every control
// byte shown as an escape (os/shown_text.h).
std::string ShownEntryName(const os::ShortString& name, const FileBlockHeader& header);

}  // namespace archive
