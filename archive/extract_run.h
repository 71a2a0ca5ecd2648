#pragma once
// The state of one extraction run, owned by the engine from the start of ExtractArchive (or
// TestArchive) to its end, and the decoder's two callbacks that move an entry's bytes through
// it. Only the engine (extract_engine.cpp) and its tests use this header; callers see
// extract_engine.h.
//
// Whatever the run holds (the archive file, the entry being written under its temporary name,
// the work block) is given back when the run ends, on every way out: a fatal stop, the regular
// end, or the caller ending the run from its poll hook.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "archive/archive_format.h"
#include "archive/block_walk.h"
#include "archive/entry_decision.h"
#include "archive/extract_engine.h"
#include "decode/decoder.h"
#include "os/short_string.h"
#include "os/staging_directory.h"

namespace archive {

struct ExtractRun {
  ExtractRun() = default;
  ExtractRun(const ExtractRun&) = delete;
  ExtractRun& operator=(const ExtractRun&) = delete;
  ~ExtractRun() { GiveBack(); }
  // Closes the archive file (errors there are ignored), removes the entry being written, so
  // that no file cut short stays under a real name, and gives the work block back.
  void GiveBack();

  const ExtractSettings* settings = &Extraction();  // the caller's hooks, as they stand
  bool test_only = false;        // decode every entry without writing (TestArchive)
  os::ShortString archive_path;  // the name the archive stands for (a source's), or its file's
  os::ShortString mask;
  // Where written entries go, each under a temporary name until the caller commits them;
  // nullptr in a test run.
  os::StagingDirectory* staging = nullptr;
  std::unique_ptr<decode::DecoderWork> work;
  BlockWalk blocks;  // the walk over the archive's blocks, which holds the reader
  ArchiveReader& reader = blocks.reader;
  bool entries_met = false;       // the archive's start was read: its blocks are being walked
  bool continue_stream = false;   // a compressed entry of this solid archive has started the stream
  bool write_off = false;         // the current entry's bytes are counted, not written
  uint32_t packed_remaining = 0;  // PackedRemaining
  uint32_t entry_crc = 0;         // EntryCrc
  std::string final_name;     // the current entry's name in the destination, as the system takes it
  UnixPath unix_path;         // the current entry's path when it is a Unix entry (ok false else)
  bool write_failed = false;  // the system took fewer bytes than handed over (a full disk)
  // Stored entries move through this buffer, apart from DecoderWork (see CopyStored).
  std::unique_ptr<std::array<uint8_t, kStoredChunk>> copy_buffer;
  int32_t result = kExtractOk;  // ExtractResult
};

// The decoder's callbacks during a run (context: the ExtractRun). Both call the poll hook
// first. ReadPacked reads at most PackedRemaining bytes of the current entry and returns the
// count, 0 when none are left, -1 when the file ends early. WriteUnpacked writes (unless
// write-off is set), runs the CRC over the bytes and returns count, or -1 when fewer bytes were
// written.
int32_t ReadPacked(void* context, uint8_t* buffer, int32_t count);
int32_t WriteUnpacked(void* context, const uint8_t* buffer, int32_t count);

}  // namespace archive
