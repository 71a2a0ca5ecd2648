#pragma once
// Where an inner archive's bytes come from when they are not a file of their own. The installer
// always reads its inner archives from files; qpack reads them straight out of a package archive
// on disk, descrambling as it goes, so that no copy of a group is written anywhere. The archive
// reader and the extraction engine take either.

#include <cstdint>

namespace archive {

struct ArchiveSource {
  void* context = nullptr;
  int64_t size = 0;  // the archive's size in bytes
  // Reads up to count bytes from position on into buffer. Returns the number read (below count
  // only at the end of the archive), or -1 when the bytes cannot be had.
  int32_t (*read_at)(void* context, int64_t position, uint8_t* buffer, int32_t count) = nullptr;
};

}  // namespace archive
