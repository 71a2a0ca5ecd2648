#include "encode/match_finder.h"

#include <algorithm>
#include <cstring>

#include "encode/token_writer.h"

namespace encode {
namespace {

constexpr uint32_t kHashMultiplier = 2654435761u;
constexpr uint32_t kThreeBytes = 0x00FFFFFF;
constexpr uint32_t kNoPosition = 0;  // a chain entry that was never set: stops at the distance test
constexpr uint64_t kFirstPosition = 1;  // where every stream starts: after kNoPosition
constexpr uint32_t kPairReach = 256;    // 2-byte matches only pay as short matches

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint32_t HashAt(const uint8_t* p) {
  return (Load32(p) * kHashMultiplier) >> (32 - kHashBits);
}

inline uint32_t TripleAt(const uint8_t* p) {
  return ((Load32(p) & kThreeBytes) * kHashMultiplier) >> (32 - kTripleHashBits);
}

inline uint32_t PairAt(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

// Empties the tables of what the last stream linked into them, so that the next stream is
// packed as a new finder would pack it, whatever came before it. A stream still in the buffer is
// walked again (which costs about what hashing it cost); a longer one clears the tables whole.
void ForgetStream(MatchFinder& f) {
  if (f.stream_start < f.base) {
    std::fill(f.head.begin(), f.head.end(), kNoPosition);
    std::fill(f.chain.begin(), f.chain.end(), kNoPosition);
    std::fill(f.pair_head.begin(), f.pair_head.end(), kNoPosition);
    std::fill(f.pair_chain.begin(), f.pair_chain.end(), kNoPosition);
    std::fill(f.triple_head.begin(), f.triple_head.end(), kNoPosition);
    std::fill(f.triple_chain.begin(), f.triple_chain.end(), kNoPosition);
    return;
  }
  // Hashing reads no further than the zeroed slack behind the data.
  const uint64_t end = std::min(f.hashed, f.filled);
  for (uint64_t pos = f.stream_start; pos < end; ++pos) {
    const uint8_t* p = At(f, pos);
    f.head[HashAt(p)] = kNoPosition;
    f.chain[pos & kWindowMask] = kNoPosition;
    f.pair_head[PairAt(p)] = kNoPosition;
    f.pair_chain[pos & kWindowMask] = kNoPosition;
    f.triple_head[TripleAt(p)] = kNoPosition;
    f.triple_chain[pos & kWindowMask] = kNoPosition;
  }
}

}  // namespace

void ResetFinder(MatchFinder& f) {
  if (f.buffer.empty()) {
    f.buffer.assign(kBufferSize + kBufferSlack, 0);
    f.head.assign(kHashSize, kNoPosition);
    f.chain.assign(kWindowSize, kNoPosition);
    f.pair_head.assign(kPairHashSize, kNoPosition);
    f.pair_chain.assign(kWindowSize, kNoPosition);
    f.triple_head.assign(kTripleHashSize, kNoPosition);
    f.triple_chain.assign(kWindowSize, kNoPosition);
  } else {
    ForgetStream(f);
  }
  // Every stream starts at the same position with empty tables: kNoPosition then lies before
  // the stream, out of reach, and the packed bytes of an entry do not depend on the entries
  // packed before it with the same work (packing on many threads gives one thread's bytes).
  f.base = kFirstPosition;
  f.filled = kFirstPosition;
  f.stream_start = kFirstPosition;
  f.hashed = kFirstPosition;
  f.input_ended = false;
  f.input_failed = false;
}

void ContinueFinder(MatchFinder& f) {
  f.input_ended = false;
  f.input_failed = false;
}

void FillAhead(MatchFinder& f, uint64_t pos, uint32_t want, ReadInputFn read, void* context) {
  if (f.input_ended || f.filled - pos >= want) return;
  if (f.filled - f.base == kBufferSize) {
    // Keep the window behind pos (and whatever lies ahead of it); drop the rest.
    const uint64_t keep = pos >= f.base + kWindowSize ? pos - kWindowSize : f.base;
    const uint64_t shift = keep - f.base;
    std::memmove(f.buffer.data(), f.buffer.data() + shift, f.filled - keep);
    f.base = keep;
  }
  // The buffer is filled up whenever it is filled at all, so that where it slides, and so what
  // the parse sees, does not depend on how many bytes each read delivers.
  while (!f.input_ended && f.filled - f.base < kBufferSize) {
    const auto room = static_cast<uint32_t>(kBufferSize - (f.filled - f.base));
    const int64_t got = read(context, f.buffer.data() + (f.filled - f.base), room);
    if (got <= 0) {
      f.input_ended = true;
      f.input_failed = got < 0;
      break;
    }
    f.filled += static_cast<uint64_t>(got);
  }
  // Loads may read a few bytes past the data: keep them zero.
  std::memset(f.buffer.data() + (f.filled - f.base), 0, kBufferSlack);
}

void HashUpTo(MatchFinder& f, uint64_t end) {
  const uint64_t last = f.filled >= kHashedBytes ? f.filled - kHashedBytes + 1 : 0;
  end = std::min(end, last);
  for (uint64_t pos = std::max(f.hashed, f.base); pos < end; ++pos) {
    const uint8_t* p = At(f, pos);
    const uint32_t h = HashAt(p);
    f.chain[pos & kWindowMask] = f.head[h];
    f.head[h] = static_cast<uint32_t>(pos);
    if (f.short_tables) {
      const uint32_t pair = PairAt(p);
      f.pair_chain[pos & kWindowMask] = f.pair_head[pair];
      f.pair_head[pair] = static_cast<uint32_t>(pos);
      const uint32_t triple = TripleAt(p);
      f.triple_chain[pos & kWindowMask] = f.triple_head[triple];
      f.triple_head[triple] = static_cast<uint32_t>(pos);
    }
  }
  if (end > f.hashed) f.hashed = end;
}

uint32_t FindMatches(const MatchFinder& f, uint64_t pos, uint32_t limit, uint32_t max_chain,
                     uint32_t nice_length, uint32_t shortest, Match* out) {
  uint32_t count = 0;
  // A candidate is reported only when it is longer than best.
  uint32_t best = std::max(shortest, 2u) - 1;
  const uint8_t* here = At(f, pos);
  if (limit < 2 || best >= limit) return 0;
  const uint32_t reach = Reach(f, pos);
  const auto pos32 = static_cast<uint32_t>(pos);

  // The 2-byte match: the latest earlier position of the same two bytes.
  if (f.short_tables) {
    const uint32_t d = pos32 - f.pair_chain[pos & kWindowMask];
    if (d != 0 && d <= kPairReach && d <= reach) {
      const uint8_t* there = here - d;
      if (there[0] == here[0] && there[1] == here[1]) {
        const uint32_t length = CommonLength(here, there, limit);
        if (length > best) {
          out[count++] = {d, length};
          best = length;
        }
      }
    }
  }
  // The 3-byte match: the latest earlier position of the same 3 bytes. It lies no nearer than
  // the 2-byte match, and no farther than the first position of the chain.
  if (f.short_tables && best < kHashedBytes - 1 && limit >= kHashedBytes - 1) {
    const uint32_t d = pos32 - f.triple_chain[pos & kWindowMask];
    if (d != 0 && d <= reach) {
      const uint8_t* there = here - d;
      if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) {
        const uint32_t length = CommonLength(here, there, limit);
        if (length > best) {
          out[count++] = {d, length};
          best = length;
        }
      }
    }
  }
  if (best >= nice_length || best >= limit || limit < kHashedBytes) return count;

  // The distances along a chain grow; an entry from before the stream or the window (or one
  // never set) lies beyond reach or breaks the growth, and ends the walk.
  uint32_t stored = f.chain[pos & kWindowMask];
  uint32_t last_distance = 0;
  for (uint32_t steps = 0; steps < max_chain; ++steps) {
    const uint32_t d = pos32 - stored;
    if (d <= last_distance || d > reach) break;
    last_distance = d;
    const uint8_t* there = here - d;
    // Only a candidate that could beat the best needs comparing in full: its bytes at best - 1
    // and best must be equal.
    if (Load16(there + best - 1) == Load16(here + best - 1) && there[0] == here[0]) {
      const uint32_t length = CommonLength(here, there, limit);
      if (length > best) {
        // A longer match at a greater distance: keep the shorter ones already reported.
        out[count++] = {d, length};
        best = length;
        if (length >= nice_length || length >= limit) break;
      }
    }
    stored = f.chain[stored & kWindowMask];
  }
  return count;
}

}  // namespace encode
