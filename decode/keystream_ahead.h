#pragma once
// The keystream of a file computed ahead on worker threads. The keystream is sequential, but
// its state at every mark (decode/keystream_marks.h) is written down, so each chunk between two
// marks can be computed on its own, several side by side, while the caller reads, packs or
// writes. Only a window of chunks from the one last asked for is held (kAheadChunks of them);
// how far ahead the window reaches grows as the caller moves on, so that a small file costs
// little more than its own keystream.
//
// One caller (one thread at a time) asks; the workers only compute. Where no worker can be
// started, the caller computes each chunk itself when it asks for it.

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "decode/keystream_marks.h"
#include "decode/scrambler.h"

namespace decode {

inline constexpr int64_t kKeystreamChunk = kKeystreamMarkSpacing;
inline constexpr int kAheadWorkers = 4;
inline constexpr int kAheadChunks = 2 * kAheadWorkers;
// The size of a file still being written.
inline constexpr int64_t kKeystreamUnbounded = std::numeric_limits<int64_t>::max();

struct KeystreamSlot {
  int64_t chunk = -1;  // the chunk it holds or is being computed for
  bool ready = false;
  std::vector<uint8_t> bytes;
};

struct KeystreamAhead {
  int64_t size = 0;          // the file's size
  int64_t first_wanted = 0;  // the window: chunks first_wanted to first_wanted + reach - 1
  int64_t reach = 0;         // 0 until the first ask; then grows to kAheadChunks
  bool stopping = false;
  std::vector<KeystreamSlot> slots;  // chunk c in slot c % kAheadChunks
  // The keystream at the start of chunks beyond the last mark, kept as chunks are computed.
  std::map<int64_t, ScramblerState> found;
  std::mutex mutex;
  std::condition_variable wanted;    // the window moved, or stop
  std::condition_variable computed;  // a chunk is ready
  std::vector<std::thread> workers;

  KeystreamAhead() = default;
  KeystreamAhead(const KeystreamAhead&) = delete;
  KeystreamAhead& operator=(const KeystreamAhead&) = delete;
  ~KeystreamAhead();
};

// Starts the workers for a file of size bytes (kKeystreamUnbounded while its size is unknown).
void StartKeystreamAhead(KeystreamAhead& ahead, int64_t size);

// XORs buffer with the keystream bytes of the file from offset on.
// REQUIRES: offset + count <= the file's size.
void ApplyKeystreamAhead(KeystreamAhead& ahead, int64_t offset, uint8_t* buffer, int64_t count);

// Stops and joins the workers; nothing when none run.
void StopKeystreamAhead(KeystreamAhead& ahead);

}  // namespace decode
