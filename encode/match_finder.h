#pragma once
// The match finder: a sliding window over the input and hash chains through it.
//
// The chains link positions whose first 4 bytes hash alike, so that a walk meets few candidates
// that cannot give a longer match. Shorter matches come from two tables that keep only the
// previous position of the same 3 bytes (by hash) and of the same 2 bytes: a match that short
// pays only near, where the latest one is the one worth taking.
//
// The input is read in pieces into a buffer of kBufferSize bytes. The window is the 64 KB before
// the current position (the decoder's HistoryRing holds exactly that much), and the buffer keeps
// it, plus the bytes read ahead, by moving its tail to the front when it runs full. So memory
// stays the same whatever the size of the input.
//
// Positions count the bytes of a stream (a solid stream goes on across entries), and every stream
// starts at the same position with empty tables, so that an entry packs to the same bytes
// whatever the finder packed before. The chains store the positions' low 32 bits. A chain is
// followed only while the distances grow and stay within the window, and every candidate is
// checked byte for byte, so a wrapped entry can cost time but never give a wrong match.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace encode {

inline constexpr uint32_t kWindowSize = 65536;
inline constexpr uint32_t kWindowMask = kWindowSize - 1;
inline constexpr uint32_t kBufferSize = 4 * kWindowSize;
inline constexpr uint32_t kBufferSlack = 8;  // zero bytes behind the data for 4- and 8-byte loads
inline constexpr uint32_t kHashBits = 16;
inline constexpr uint32_t kHashSize = 1u << kHashBits;
inline constexpr uint32_t kPairHashSize = 1u << 16;  // every 2-byte value
inline constexpr uint32_t kHashedBytes = 4;          // chains link positions that share 4 bytes
inline constexpr uint32_t kTripleHashBits = 16;
inline constexpr uint32_t kTripleHashSize = 1u << kTripleHashBits;
inline constexpr uint32_t kWindowReach = 65535;  // the greatest distance a token can name

// Reads up to count bytes of input into buffer. Returns the number read, 0 at the end of the
// input, or -1 on failure.
using ReadInputFn = int64_t (*)(void* context, uint8_t* buffer, uint32_t count);

struct MatchFinder {
  std::vector<uint8_t> buffer;  // kBufferSize + kBufferSlack
  uint64_t base = 0;            // absolute position of buffer[0]
  uint64_t filled = 0;          // absolute position behind the last byte read
  uint64_t stream_start = 0;    // no match reaches before this position
  uint64_t hashed = 0;          // positions below this are linked into the chains
  bool short_tables = true;     // keep the 2- and 3-byte tables; the fast level does without
  bool input_ended = false;
  bool input_failed = false;
  std::vector<uint32_t> head;          // kHashSize: the latest position of each hash
  std::vector<uint32_t> chain;         // kWindowSize: the previous position of the same hash
  std::vector<uint32_t> pair_head;     // kPairHashSize: the latest position of each 2-byte value
  std::vector<uint32_t> pair_chain;    // kWindowSize: the previous position of the same 2 bytes
  std::vector<uint32_t> triple_head;   // kTripleHashSize: the latest position of each 3-byte hash
  std::vector<uint32_t> triple_chain;  // kWindowSize: the previous position of the same hash
};

// Allocates the tables (once) and starts a new stream: no match reaches before it, and the
// tables hold nothing of the streams before.
void ResetFinder(MatchFinder& f);
// Keeps the window for a solid continuation: the next input follows the bytes already seen.
void ContinueFinder(MatchFinder& f);

// Makes at least want bytes from pos on available (fewer only at the end of the input), reading
// more and sliding the buffer as needed. pos must not lie before any position still wanted as
// history minus the window.
void FillAhead(MatchFinder& f, uint64_t pos, uint32_t want, ReadInputFn read, void* context);

inline const uint8_t* At(const MatchFinder& f, uint64_t pos) {
  return f.buffer.data() + (pos - f.base);
}
inline uint32_t Available(const MatchFinder& f, uint64_t pos) {
  return static_cast<uint32_t>(f.filled - pos);
}

// Links every position below end (that has kHashedBytes bytes) into the chains.
void HashUpTo(MatchFinder& f, uint64_t end);

// Leaves the positions below end out of the chains (they are never found as matches).
inline void SkipHashing(MatchFinder& f, uint64_t end) {
  if (end > f.hashed) f.hashed = end;
}

// The number of equal bytes at a and b, at most limit.
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    __builtin_memcpy(&x, a + n, 8);
    __builtin_memcpy(&y, b + n, 8);
    if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n])
    ++n;
  return n;
}

struct Match {
  uint32_t distance;
  uint32_t length;
};

// Follows the chain of pos (which must be hashed already, pos itself included) and reports,
// shortest first, each match of at least shortest bytes that is longer than every one before it,
// at the smallest distance that gives it: at most max_chain candidates, lengths up to limit,
// stopping at nice_length. 2-byte matches within 256 bytes come from the pair table, 3-byte ones
// from the triple table. Returns the number written to out.
uint32_t FindMatches(const MatchFinder& f, uint64_t pos, uint32_t limit, uint32_t max_chain,
                     uint32_t nice_length, uint32_t shortest, Match* out);

// The farthest distance a match at pos may have: within the window, the stream and the buffer.
inline uint32_t Reach(const MatchFinder& f, uint64_t pos) {
  const uint64_t reach = std::min<uint64_t>(pos - f.stream_start, pos - f.base);
  return static_cast<uint32_t>(std::min<uint64_t>(reach, kWindowReach));
}

inline uint32_t Load16(const uint8_t* p) {
  uint16_t v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

// The length of the match at pos with distance (0 when the distance reaches outside the window
// or before the stream), at most limit.
inline uint32_t MatchLengthAt(const MatchFinder& f, uint64_t pos, uint32_t distance,
                              uint32_t limit) {
  if (distance == 0 || distance > kWindowReach || distance > pos - f.stream_start ||
      pos - distance < f.base) {
    return 0;
  }
  return CommonLength(At(f, pos), At(f, pos - distance), limit);
}

}  // namespace encode
