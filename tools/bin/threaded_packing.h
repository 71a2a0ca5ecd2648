#pragma once
// Packs the inner archives of a package's groups on several threads and writes them in order,
// byte for byte what packing them one after the other on one thread writes.
//
// The work falls into pieces that do not depend on each other: each entry of a group that is not
// solid (every entry starts a fresh stream), and each solid group as a whole. Worker threads pack
// pieces into memory, in order, a bounded number of source bytes ahead of the writer; the calling
// thread writes each piece when its turn comes. A piece larger than kLargestPieceInMemory is
// packed by the calling thread straight into the output at its turn, so memory stays bounded
// whatever the size of a file or a group.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/archive/archive_packer.h"

namespace tools {

// Source bytes of one piece above which it is packed straight into the output.
inline constexpr uint64_t kLargestPieceInMemory = 4u << 20;
// Source bytes of the pieces packed ahead of the writer, at most (one piece is always allowed).
inline constexpr uint64_t kPackedAheadBytes = 24u << 20;

struct GroupToPack {
  std::vector<PackSource> sources;
  PackOptions options;  // level and solid; its progress is not used
};

struct GroupPackingHandlers {
  // Called on the calling thread, in group order, before a group's inner archive is appended
  // and after it is complete. A false return ends the packing.
  std::function<bool(size_t group)> begin;
  std::function<bool(size_t group, const std::vector<PackedEntry>& entries)> end;
  // Told the bytes of sources packed so far, now and then (may be empty).
  std::function<void(uint64_t)> progress;
};

// Where packing stopped: the group, and the packer's message (empty when a handler said no).
struct GroupPackingFault {
  size_t group = 0;
  std::string why;
};

// The number of threads to pack on: the processors this process may run on.
unsigned PackingThreads();

// Appends the inner archive of every group to out, in order, calling the handlers around each.
// threads: 1 packs everything on the calling thread; more starts that many workers, the calling
// thread writing and packing the large pieces; 0 means PackingThreads(). largest_in_memory:
// the source bytes above which a piece is packed straight into the output (tests set it low).
bool PackGroups(const std::vector<GroupToPack>& groups, unsigned threads, const PackOutput& out,
                const GroupPackingHandlers& handlers, GroupPackingFault& fault,
                uint64_t largest_in_memory = kLargestPieceInMemory);

}  // namespace tools
