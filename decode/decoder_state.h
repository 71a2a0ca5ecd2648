#pragma once
// Decoder state and output: the reset at the start of every entry, match copying into the
// HistoryRing and the hand-over of decoded bytes to the caller's write function.

#include <cstdint>
#include <cstring>

#include "decode/decoder_context.h"
#include "decode/decoder_work.h"

namespace decode {

// Output is handed over as soon as fewer than this many ring bytes are free: more than the
// longest match (266 bytes), so no step can overwrite bytes that were not handed over yet.
inline constexpr uint32_t kFlushMargin = 272;
inline constexpr uint32_t kLongestMatch = 266;
static_assert(kFlushMargin > kLongestMatch);

// Prepares work for a new entry. solid == 0: the state starts afresh (zero bytes plus the start
// values, start ranks, a cleared ring, OutPos 0). Otherwise the entry continues the previous
// one's stream at OutPos = FlushPos. In both cases the flag byte, the bit position, literal mode,
// the repeat counter and the overrun-guard counters start afresh.
void ResetDecoderState(DecoderWork& work, uint8_t solid);

// The DecoderState part of that reset, which the encoder shares: solid == 0 gives the start
// values and start ranks; in every case literal mode is off.
void ResetTokenState(DecoderState& state, uint8_t solid);

// Appends a match: length bytes copied one by one from distance bytes back (so a distance below
// the length repeats the last distance bytes; a distance of 0 leaves the bytes as they are), and
// counts them off BytesRemaining. Every ring position is taken modulo the ring size.
QV_DECODER_INLINE void CopyMatch(Decoder& d, uint32_t distance, uint32_t length) {
  d.BytesRemaining = CountOff(d.BytesRemaining, length);
  uint8_t* ring = d.Ring;
  const uint32_t out = d.OutPos;
  const uint32_t from = (out - distance) & kHistoryRingMask;
  d.OutPos = (out + length) & kHistoryRingMask;
  if (out + length <= kHistoryRingSize && from + length <= kHistoryRingSize) {
    // Neither side wraps. Copying forward in 8-byte pieces gives the byte-by-byte result when
    // the source lies ahead of the target, or at least 8 bytes behind it.
    constexpr uint32_t kPiece = sizeof(uint64_t);
    uint32_t i = 0;
    if (from > out || out - from >= kPiece) {
      for (; i + kPiece <= length; i += kPiece) {
        uint64_t piece;
        std::memcpy(&piece, ring + from + i, kPiece);
        std::memcpy(ring + out + i, &piece, kPiece);
      }
    } else if (from == out) {
      return;  // distance 0: every byte is copied onto itself
    }
    for (; i < length; ++i)
      ring[out + i] = ring[from + i];
    return;
  }
  for (uint32_t i = 0; i < length; ++i) {
    ring[(out + i) & kHistoryRingMask] = ring[(from + i) & kHistoryRingMask];
  }
}

// Hands the ring bytes from FlushPos up to OutPos to the write function: in two pieces when the
// ring has wrapped (the second with count 0 when OutPos is 0), otherwise in one (count 0 when
// nothing is new). Returns 0, or -1 as soon as the write function returns -1.
QV_DECODER_INLINE int32_t FlushOutput(Decoder& d) {
  const uint32_t flush = d.State->FlushPos & kHistoryRingMask;
  const uint32_t out = d.OutPos;
  if (out < flush) {
    if (d.Write(d.Context, d.Ring + flush, static_cast<int32_t>(kHistoryRingSize - flush)) == -1)
      return -1;
    if (d.Write(d.Context, d.Ring, static_cast<int32_t>(out)) == -1) return -1;
  } else {
    if (d.Write(d.Context, d.Ring + flush, static_cast<int32_t>(out - flush)) == -1) return -1;
  }
  d.State->FlushPos = out;
  return 0;
}

}  // namespace decode
