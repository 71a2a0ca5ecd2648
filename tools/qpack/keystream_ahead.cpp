/*
 * Computes a file's keystream ahead of one reader, in fixed chunks. Each worker picks a window
 * chunk that no slot holds, computes it from its kept start state with the mutex released, and
 * publishes it into slot chunk % kAheadChunks. The reader moves the window to the chunk it needs,
 * waits for that slot and XORs under the mutex. Start must come before Apply; Stop joins the
 * workers, and Start calls it first.
 */
#include "tools/qpack/keystream_ahead.h"

#include <algorithm>

namespace tools {
namespace {

int64_t ChunkCount(const KeystreamAhead& ahead) {
  // Rounded up: a 2.5 MiB file has 3 chunks, the last one half long.
  return (ahead.size + kKeystreamChunk - 1) / kKeystreamChunk;
}

KeystreamSlot& SlotOf(KeystreamAhead& ahead, int64_t chunk) {
  return ahead.slots[static_cast<size_t>(chunk % kAheadChunks)];
}

// A chunk of the window that no slot holds or computes yet, or -1.
int64_t ChunkToCompute(KeystreamAhead& ahead) {
  // The window is cut at the last chunk, so near the end of the file fewer than kAheadChunks are
  // computed.
  const int64_t end = std::min(ahead.first_wanted + kAheadChunks, ChunkCount(ahead));
  for (int64_t chunk = ahead.first_wanted; chunk < end; ++chunk) {
    if (SlotOf(ahead, chunk).chunk != chunk) return chunk;
  }
  return -1;
}

void Work(KeystreamAhead& ahead) {
  std::unique_lock<std::mutex> lock(ahead.mutex);
  for (;;) {
    ahead.wanted.wait(lock, [&] { return ahead.stopping || ChunkToCompute(ahead) >= 0; });
    if (ahead.stopping) return;
    const int64_t chunk = ChunkToCompute(ahead);
    KeystreamSlot& slot = SlotOf(ahead, chunk);
    // The slot leaves its old chunk, which lies behind the window: the reader is done with it.
    slot.chunk = chunk;
    slot.ready = false;
    const int64_t length = std::min(kKeystreamChunk, ahead.size - chunk * kKeystreamChunk);
    decode::ScramblerState state = ahead.starts[static_cast<size_t>(chunk)];
    lock.unlock();
    // Applying the keystream to zero bytes leaves the keystream itself.
    std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
    decode::ScramblerApplyFrom(state, bytes.data(), static_cast<int32_t>(length));
    lock.lock();
    // While the mutex was released, the window may have moved and another worker may have claimed
    // this slot for a later chunk. The result is then dropped.
    if (slot.chunk == chunk && !slot.ready) {
      slot.bytes.swap(bytes);
      slot.ready = true;
      ahead.computed.notify_all();
    }
  }
}

}  // namespace

void StartKeystreamAhead(KeystreamAhead& ahead, std::vector<decode::ScramblerState> starts,
                         int64_t size) {
  StopKeystreamAhead(ahead);
  ahead.starts = std::move(starts);
  ahead.size = size;
  ahead.first_wanted = 0;
  ahead.stopping = false;
  ahead.slots.assign(kAheadChunks, KeystreamSlot{});
  for (int i = 0; i < kAheadWorkers; ++i)
    ahead.workers.emplace_back(Work, std::ref(ahead));
}

void ApplyKeystreamAhead(KeystreamAhead& ahead, int64_t offset, uint8_t* buffer, int64_t count) {
  while (count > 0) {
    // A request that crosses a chunk boundary is split: offset 1 MiB + 10 with count 1 MiB takes 1
    // MiB − 10 bytes of chunk 1, then 10 bytes of chunk 2.
    const int64_t chunk = offset / kKeystreamChunk;
    const int64_t within = offset % kKeystreamChunk;
    const int64_t take = std::min(count, kKeystreamChunk - within);
    std::unique_lock<std::mutex> lock(ahead.mutex);
    if (chunk != ahead.first_wanted) {
      ahead.first_wanted = chunk;
      ahead.wanted.notify_all();
    }
    KeystreamSlot& slot = SlotOf(ahead, chunk);
    ahead.computed.wait(lock, [&] { return slot.chunk == chunk && slot.ready; });
    // The XOR runs with the mutex held, so no worker can swap the slot's bytes meanwhile.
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

}  // namespace tools
