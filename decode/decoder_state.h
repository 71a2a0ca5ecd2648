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
//
// Where neither side comes near the ring's end, the bytes are moved in pieces of 16 (a distance
// of 16 or more) or 8 (a distance of 8 to 15): copying forward piece by piece gives the
// byte-by-byte result when every piece reads only bytes behind the piece it writes, or ahead of
// the whole match. The last piece may run up to 15 bytes past the match; those ring bytes are
// history that later matches may still read, so they are saved before and put back after.
// Each piece is loaded whole before it is stored, so a source ahead of the target is read
// before anything overwrites it.
inline constexpr uint32_t kWidePiece = 16;
inline constexpr uint32_t kNarrowPiece = 8;

QV_DECODER_INLINE void CopyPieces(uint8_t* to, const uint8_t* from, uint32_t length,
                                  uint32_t piece) {
  uint8_t saved[kWidePiece];
  std::memcpy(saved, to + length, kWidePiece);
  uint32_t i = 0;
  if (piece == kWidePiece) {
    do {
      uint8_t chunk[kWidePiece];
      std::memcpy(chunk, from + i, kWidePiece);
      std::memcpy(to + i, chunk, kWidePiece);
      i += kWidePiece;
    } while (i < length);
  } else {
    do {
      uint8_t chunk[kNarrowPiece];
      std::memcpy(chunk, from + i, kNarrowPiece);
      std::memcpy(to + i, chunk, kNarrowPiece);
      i += kNarrowPiece;
    } while (i < length);
  }
  std::memcpy(to + length, saved, kWidePiece);
}

QV_DECODER_INLINE void CopyMatch(Decoder& d, uint32_t distance, uint32_t length) {
  d.BytesRemaining = CountOff(d.BytesRemaining, length);
  uint8_t* ring = d.Ring;
  const uint32_t out = d.OutPos;
  const uint32_t back = distance & kHistoryRingMask;  // how far behind out the source starts
  const uint32_t from = (out - back) & kHistoryRingMask;
  d.OutPos = (out + length) & kHistoryRingMask;
  // Room for the match and the piece that may run past it, on both sides. Reckoned in 64 bits,
  // so that no length wraps the test around (a decoded length is at most kLongestMatch, but a
  // repeat copies whatever LastLength the state holds).
  const bool inside = uint64_t{out} + length + kWidePiece <= kHistoryRingSize &&
                      uint64_t{from} + length + kWidePiece <= kHistoryRingSize;
  // A source ahead of the target (the ring has wrapped between them, back is near the ring
  // size) is read before it is overwritten; one behind must lie at least a piece back.
  if (inside && back >= kNarrowPiece) [[likely]] {
    CopyPieces(ring + out, ring + from, length, back >= kWidePiece ? kWidePiece : kNarrowPiece);
    return;
  }
  if (back == 0) return;  // every byte is copied onto itself
  if (uint64_t{out} + length <= kHistoryRingSize && uint64_t{from} + length <= kHistoryRingSize) {
    for (uint32_t i = 0; i < length; ++i)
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
