#include "decode/keystream_ahead.h"

#include <algorithm>
#include <system_error>

namespace decode {
namespace {

int64_t ChunkCount(const KeystreamAhead& ahead) {
  return ahead.size / kKeystreamChunk + (ahead.size % kKeystreamChunk != 0 ? 1 : 0);
}

KeystreamSlot& SlotOf(KeystreamAhead& ahead, int64_t chunk) {
  return ahead.slots[static_cast<size_t>(chunk % kAheadChunks)];
}

// A chunk of the window that no slot holds or computes yet, or -1.
int64_t ChunkToCompute(KeystreamAhead& ahead) {
  const int64_t end = std::min(ahead.first_wanted + ahead.reach, ChunkCount(ahead));
  for (int64_t chunk = ahead.first_wanted; chunk < end; ++chunk) {
    if (SlotOf(ahead, chunk).chunk != chunk) return chunk;
  }
  return -1;
}

// The keystream at the chunk's first byte, and where it was taken from: a mark, a start kept
// beyond the marks, or the nearest of those stepped on. Called under the lock; the stepping is
// left to the caller (*steps).
ScramblerState ChunkStart(KeystreamAhead& ahead, int64_t chunk, int64_t& steps) {
  steps = 0;
  if (chunk < kKeystreamMarkCount) return KeystreamMark(chunk);
  int64_t from = kKeystreamMarkCount - 1;
  ScramblerState state = KeystreamMark(from);
  auto found = ahead.found.upper_bound(chunk);
  if (found != ahead.found.begin()) {
    --found;
    from = found->first;
    state = found->second;
  }
  steps = (chunk - from) * kKeystreamChunk;
  return state;
}

// Computes the chunk into its slot; called and left with the lock held, which it lets go while
// it steps the keystream.
void ComputeChunk(KeystreamAhead& ahead, int64_t chunk, std::unique_lock<std::mutex>& lock) {
  KeystreamSlot& slot = SlotOf(ahead, chunk);
  // The slot leaves its old chunk, which lies behind the window: the caller is done with it.
  slot.chunk = chunk;
  slot.ready = false;
  const int64_t length = std::min(kKeystreamChunk, ahead.size - chunk * kKeystreamChunk);
  int64_t steps = 0;
  ScramblerState state = ChunkStart(ahead, chunk, steps);
  // The slot's old bytes are filled again: no new pages to fault in for every chunk.
  std::vector<uint8_t> bytes;
  bytes.swap(slot.bytes);
  lock.unlock();
  ScramblerSkip(state, steps);
  bytes.assign(static_cast<size_t>(length), 0);
  ScramblerApplyFrom(state, bytes.data(), static_cast<int32_t>(length));
  lock.lock();
  if (chunk + 1 >= kKeystreamMarkCount && length == kKeystreamChunk) {
    ahead.found.emplace(chunk + 1, state);
  }
  if (slot.chunk == chunk && !slot.ready) {
    slot.bytes.swap(bytes);
    slot.ready = true;
    ahead.computed.notify_all();
  }
}

void Work(KeystreamAhead& ahead) {
  std::unique_lock<std::mutex> lock(ahead.mutex);
  for (;;) {
    ahead.wanted.wait(lock, [&] { return ahead.stopping || ChunkToCompute(ahead) >= 0; });
    if (ahead.stopping) return;
    ComputeChunk(ahead, ChunkToCompute(ahead), lock);
  }
}

}  // namespace

KeystreamAhead::~KeystreamAhead() {
  StopKeystreamAhead(*this);
}

void StartKeystreamAhead(KeystreamAhead& ahead, int64_t size) {
  StopKeystreamAhead(ahead);
  ahead.size = size;
  ahead.first_wanted = 0;
  ahead.reach = 0;
  ahead.stopping = false;
  ahead.found.clear();
  ahead.slots.assign(kAheadChunks, KeystreamSlot{});
  // The slots' room is taken here, so that the workers fill it without asking for memory of
  // their own (each thread that allocates would get an arena of the allocator's).
  for (KeystreamSlot& slot : ahead.slots)
    slot.bytes.reserve(static_cast<size_t>(std::min(kKeystreamChunk, size)));
  // A worker that cannot be started (no room for its stack, a limit on threads) leaves its share
  // to the others; with none, the caller computes each chunk as it asks for it.
  for (int i = 0; i < kAheadWorkers; ++i) {
    try {
      ahead.workers.emplace_back(Work, std::ref(ahead));
    } catch (const std::system_error&) {
      break;
    }
  }
}

void ApplyKeystreamAhead(KeystreamAhead& ahead, int64_t offset, uint8_t* buffer, int64_t count) {
  while (count > 0) {
    const int64_t chunk = offset / kKeystreamChunk;
    const int64_t within = offset % kKeystreamChunk;
    const int64_t take = std::min(count, kKeystreamChunk - within);
    std::unique_lock<std::mutex> lock(ahead.mutex);
    KeystreamSlot& slot = SlotOf(ahead, chunk);
    // Moving on widens the window, up to kAheadChunks. A chunk still held behind the window (a
    // header filled in late) is used where it lies; one not held moves the window back to it.
    if (chunk > ahead.first_wanted || ahead.reach == 0) {
      ahead.reach = std::min<int64_t>(ahead.reach + 1, kAheadChunks);
      ahead.first_wanted = chunk;
      ahead.wanted.notify_all();
    } else if (chunk < ahead.first_wanted && !(slot.chunk == chunk && slot.ready)) {
      ahead.first_wanted = chunk;
      ahead.wanted.notify_all();
    }
    if (ahead.workers.empty() && !(slot.chunk == chunk && slot.ready)) {
      ComputeChunk(ahead, chunk, lock);
    }
    ahead.computed.wait(lock, [&] { return slot.chunk == chunk && slot.ready; });
    const uint8_t* key = slot.bytes.data() + within;
    for (int64_t i = 0; i < take; ++i)
      buffer[i] ^= key[i];
    lock.unlock();
    buffer += take;
    offset += take;
    count -= take;
  }
}

void StopKeystreamAhead(KeystreamAhead& ahead) {
  {
    std::lock_guard<std::mutex> lock(ahead.mutex);
    ahead.stopping = true;
  }
  ahead.wanted.notify_all();
  for (std::thread& worker : ahead.workers)
    worker.join();
  ahead.workers.clear();
}

}  // namespace decode
