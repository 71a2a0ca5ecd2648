#pragma once
// The keystream of a file computed ahead on worker threads, for a second pass over a file whose
// first pass kept the keystream state at the start of every chunk (every kKeystreamChunk bytes).
// The keystream is sequential, so one pass can only step through it byte by byte; but from the
// kept states each chunk can be computed on its own, several side by side, while the pass reads
// and unpacks. Only a window of chunks ahead of the reader is held (kAheadChunks of them).
//
// One reader (one thread) asks; the workers only compute.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "decode/scrambler.h"

namespace tools {

inline constexpr int64_t kKeystreamChunk = int64_t{1} << 20;
inline constexpr int kAheadWorkers = 4;
inline constexpr int kAheadChunks = 2 * kAheadWorkers;

struct KeystreamSlot {
  int64_t chunk = -1;  // the chunk it holds or is being computed for
  bool ready = false;
  std::vector<uint8_t> bytes;
};

struct KeystreamAhead {
  std::vector<decode::ScramblerState> starts;  // the keystream at the start of every chunk
  int64_t size = 0;                            // the file's size
  int64_t first_wanted = 0;  // the window: chunks first_wanted to first_wanted + kAheadChunks - 1
  bool stopping = false;
  std::vector<KeystreamSlot> slots;  // chunk c in slot c % kAheadChunks
  std::mutex mutex;
  std::condition_variable wanted;    // the window moved, or stop
  std::condition_variable computed;  // a chunk is ready
  std::vector<std::thread> workers;
};

// Starts the workers for a file of size bytes; starts[i] is the keystream at byte i *
// kKeystreamChunk (one for every chunk).
void StartKeystreamAhead(KeystreamAhead& ahead, std::vector<decode::ScramblerState> starts,
                         int64_t size);

// XORs buffer with the keystream bytes of the file from offset on (within the file).
void ApplyKeystreamAhead(KeystreamAhead& ahead, int64_t offset, uint8_t* buffer, int64_t count);

// Stops and joins the workers; nothing when none run.
void StopKeystreamAhead(KeystreamAhead& ahead);

}  // namespace tools
