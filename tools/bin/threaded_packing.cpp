/*
 * Packs the groups of a package on several threads while writing their archives to one output
 * strictly in group and entry order. PackGroups cuts each group into pieces: one per source of a
 * group that is not solid, or one for a whole solid group. Worker threads claim the in-memory
 * pieces from the front and pack them into buffers. The writing thread walks the pieces in order:
 * it packs any piece nobody claimed straight into the output, and otherwise waits for the worker's
 * buffer and appends it. One mutex guards the claim and done flags, the scan position and the byte
 * budget of packed data not yet written, which caps how far workers may run ahead.
 */
#include "tools/bin/threaded_packing.h"

#include <sched.h>
#include <sys/stat.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tools {

namespace {

// One piece of work: an entry of a group that is not solid, or a whole solid group.
struct Piece {
  // Index into the groups vector passed to PackGroups.
  size_t group = 0;
  size_t entry = 0;        // the source's index, for an entry piece
  bool whole = false;      // the whole group's archive (a solid group)
  uint64_t bytes = 0;      // source bytes
  bool in_memory = false;  // workers may take it
  // Set under the lock:
  bool claimed = false;
  bool done = false;
  // Filled by the worker that packed it:
  bool ok = false;
  std::vector<uint8_t> data;
  std::vector<PackedEntry> entries;
  std::string why;
};

// Size that decides the budget and the in-memory choice: the held buffer when there is no path,
// else the file's size on disk; a file that cannot be stat'ed counts as 0 bytes.
uint64_t SourceBytes(const PackSource& source) {
  if (source.path.empty()) return source.bytes.size();
  struct stat info;
  if (::stat(source.path.c_str(), &info) != 0 || info.st_size < 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

struct Shared {
  const std::vector<GroupToPack>* groups = nullptr;
  std::vector<Piece> pieces;
  std::mutex lock;
  std::condition_variable work_wanted;  // workers wait here for a piece or the budget
  std::condition_variable piece_done;   // the writer waits here for its next piece
  size_t next = 0;                      // the first piece no worker has looked at
  uint64_t ahead = 0;                   // source bytes of pieces claimed and not yet written
  bool stop = false;
};

// Progress counts only bytes written in order, so a worker's callback would report out of order.
PackOptions QuietOptions(const PackOptions& options) {
  PackOptions quiet = options;
  quiet.progress = nullptr;  // workers tell nobody; the writer reports as it writes
  return quiet;
}

// Runs on a worker thread without the lock; it fills only this piece's result fields, which the
// writer reads after seeing done under the lock.
void PackPieceInMemory(const std::vector<GroupToPack>& groups, Piece& piece,
                       encode::EncoderWork& work) {
  const GroupToPack& group = groups[piece.group];
  const PackOptions options = QuietOptions(group.options);
  if (piece.whole) {
    piece.ok = PackArchiveToMemory(group.sources, options, piece.data, piece.entries, piece.why);
  } else {
    piece.entries.resize(1);
    piece.ok = PackEntryToMemory(group.sources[piece.entry], options, work, piece.data,
                                 piece.entries[0], piece.why);
  }
}

// Each worker keeps its own encoder work area for its entry pieces. The lock is held except while
// packing.
void Worker(Shared& shared) {
  auto work = std::make_unique<encode::EncoderWork>();
  std::unique_lock<std::mutex> hold(shared.lock);
  for (;;) {
    // Moves the scan past pieces that are too large for memory or that the writer took itself;
    // those are never revisited.
    while (shared.next < shared.pieces.size() &&
           (!shared.pieces[shared.next].in_memory || shared.pieces[shared.next].claimed))
      ++shared.next;
    if (shared.stop || shared.next >= shared.pieces.size()) return;
    Piece& piece = shared.pieces[shared.next];
    // Waits when the piece would push unwritten bytes over kPackedAheadBytes. With ahead at 0 a
    // piece of any size is still claimed, so a single large piece cannot stall forever. The writer
    // wakes workers after each append.
    if (shared.ahead != 0 && shared.ahead + piece.bytes > kPackedAheadBytes) {
      shared.work_wanted.wait(hold);
      continue;
    }
    piece.claimed = true;
    shared.ahead += piece.bytes;
    ++shared.next;
    hold.unlock();
    PackPieceInMemory(*shared.groups, piece, *work);
    hold.lock();
    piece.done = true;
    shared.piece_done.notify_all();
  }
}

}  // namespace

unsigned PackingThreads() {
  cpu_set_t set;
  // Counts the CPUs this process may run on; if that fails or is 0, falls back to the hardware
  // count, and to 1 at the least.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

bool PackGroups(const std::vector<GroupToPack>& groups, unsigned threads, const PackOutput& out,
                const GroupPackingHandlers& handlers, GroupPackingFault& fault,
                uint64_t largest_in_memory) {
  if (threads == 0) threads = PackingThreads();
  Shared shared;
  shared.groups = &groups;
  // Group g owns pieces first_piece[g] up to first_piece[g + 1]. For two plain groups of 2 and 3
  // sources this gives {0, 2, 5}. An empty plain group gets an empty range; an empty solid group
  // still gets one piece of 0 bytes.
  std::vector<size_t> first_piece(groups.size() + 1, 0);
  for (size_t g = 0; g < groups.size(); ++g) {
    first_piece[g] = shared.pieces.size();
    const GroupToPack& group = groups[g];
    if (group.options.solid) {
      Piece piece;
      piece.group = g;
      piece.whole = true;
      for (const PackSource& source : group.sources)
        piece.bytes += SourceBytes(source);
      shared.pieces.push_back(std::move(piece));
    } else {
      for (size_t e = 0; e < group.sources.size(); ++e) {
        Piece piece;
        piece.group = g;
        piece.entry = e;
        piece.bytes = SourceBytes(group.sources[e]);
        shared.pieces.push_back(std::move(piece));
      }
    }
  }
  first_piece[groups.size()] = shared.pieces.size();
  // With one thread nothing is in memory and no worker starts, so the writer packs every piece
  // directly into the output.
  const unsigned workers = threads > 1 ? threads : 0;
  for (Piece& piece : shared.pieces)
    piece.in_memory = workers > 0 && piece.bytes <= largest_in_memory;

  std::vector<std::thread> pool;
  // No more workers start than there are pieces. A failed thread start just leaves fewer workers.
  for (unsigned w = 0; w < workers && w < shared.pieces.size(); ++w) {
    // Without another thread the writer packs the pieces itself: it takes every piece no worker
    // took.
    try {
      pool.emplace_back(Worker, std::ref(shared));
    } catch (const std::system_error&) {
      break;
    }
  }
  // Called once on every return path. It wakes workers waiting for budget and joins them after any
  // piece in hand is done; their buffers are dropped with shared.
  auto stop_workers = [&] {
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.stop = true;
    }
    shared.work_wanted.notify_all();
    for (std::thread& t : pool)
      t.join();
    pool.clear();
  };

  auto work = std::make_unique<encode::EncoderWork>();
  uint64_t done = 0;
  bool ok = true;
  for (size_t g = 0; g < groups.size() && ok; ++g) {
    const GroupToPack& group = groups[g];
    // Set before begin so that any failure in this group is reported against it.
    fault.group = g;
    if (!handlers.begin(g)) {
      ok = false;
      break;
    }
    std::vector<PackedEntry> entries;
    if (!group.options.solid) {
      // A plain group's archive begins with the start bytes before its entries; a solid piece's
      // archive carries its own.
      const std::vector<uint8_t> start = ArchiveStartBytes(false);
      if (!out.append(out.context, start.data(), start.size())) {
        fault.why = "cannot write the archive";
        ok = false;
        break;
      }
    }
    for (size_t p = first_piece[g]; p < first_piece[g + 1] && ok; ++p) {
      Piece& piece = shared.pieces[p];
      bool mine = false;
      {
        // Claiming under the lock decides who packs the piece. An unclaimed piece here is one no
        // worker reached or could take, so the writer packs it now.
        std::unique_lock<std::mutex> hold(shared.lock);
        if (!piece.claimed) {
          piece.claimed = true;
          mine = true;
        } else {
          shared.piece_done.wait(hold, [&] { return piece.done; });
        }
      }
      if (mine) {
        // Packed here, straight into the output.
        PackOptions options = group.options;
        // The callback adds bytes done so far: after entries of 1000 unpacked bytes, a report of
        // 200 shows 1200.
        if (handlers.progress) options.progress = [&](uint64_t n) { handlers.progress(done + n); };
        if (piece.whole) {
          ok = PackArchiveTo(group.sources, options, out, piece.entries, fault.why);
        } else {
          piece.entries.resize(1);
          ok = PackEntryTo(group.sources[piece.entry], options, *work, out, piece.entries[0],
                           fault.why);
        }
      } else {
        ok = piece.ok;
        if (!ok) fault.why = piece.why;
        if (ok && !out.append(out.context, piece.data.data(), piece.data.size())) {
          fault.why = "cannot write the archive";
          ok = false;
        }
        // Frees the buffer and returns its bytes to the budget so waiting workers can claim more.
        std::vector<uint8_t>().swap(piece.data);
        {
          std::lock_guard<std::mutex> hold(shared.lock);
          shared.ahead -= piece.bytes;
        }
        shared.work_wanted.notify_all();
      }
      if (!ok) break;
      // Entries are collected in piece order, which is source order, and handed to end with the
      // group's totals.
      for (const PackedEntry& e : piece.entries) {
        done += e.unpacked;
        entries.push_back(e);
      }
      if (handlers.progress) handlers.progress(done);
    }
    // A false end stops the remaining groups, like a failed begin.
    if (ok && !handlers.end(g, entries)) ok = false;
  }
  stop_workers();
  return ok;
}

}  // namespace tools
