#pragma once
// Adaptive ranking tables: literal bytes, the high parts of long distances and flag bytes are
// sent as their place in a table in which frequently used values drift to the low places (which
// have the short codes); short distances use a list in which a used value moves one place up.
//
// Ranking entry (16 bits), indexed by place 0-255:
//
//     bit 15       8 7        0
//         [  value  ][ counter ]
//
// Group-start table (32-bit entries), indexed by counter c: the lowest place whose counter is
// at most c (0 when every counter is). Places are ordered by falling counter, so for a value
// with counter c, entry c is the first place of its group; every group start is therefore a
// place at or before the place being promoted, 0-255.

#include <cstdint>

#include "decode/decoder_context.h"
#include "decode/decoder_work.h"

namespace decode {

// A promotion whose new counter would exceed the table's limit regroups the table first.
inline constexpr uint32_t kLiteralCounterLimit = 0xA1;  // 161
inline constexpr uint32_t kByteCounterLimit = 0xFF;     // long distances and flag bytes
// Regrouping gives the places of each band of 32 one counter, 7 at the front down to 0.
inline constexpr uint32_t kRegroupBand = 32;
inline constexpr uint32_t kRegroupTopCounter = 7;
static_assert(kRegroupBand * (kRegroupTopCounter + 1) == kRankSlots);
static_assert(kRegroupTopCounter < kLiteralCounterLimit, "a regrouped table must promote at once");
inline constexpr uint32_t kRankPlaceMask = kRankSlots - 1;

// Start contents of all four tables (every non-solid entry).
void InitRanks(DecoderState& state);

// Resets the counters of one ranking table (values stay) and its group starts. Inline, so that
// a decoder that keeps its state in a local (decode_entry.cpp) never hands its address out.
QV_DECODER_INLINE void RegroupRanks(uint16_t* ranks, uint32_t* group_start) {
  for (uint32_t place = 0; place < kRankSlots; ++place) {
    const uint32_t counter = kRegroupTopCounter - place / kRegroupBand;
    ranks[place] = static_cast<uint16_t>((ranks[place] & ~kRankCounterMask) | counter);
  }
  for (uint32_t counter = 0; counter < kRankSlots; ++counter) {
    group_start[counter] =
        counter < kRegroupTopCounter ? (kRegroupTopCounter - counter) * kRegroupBand : 0;
  }
}

// Counts one use of the value at place and moves it to the front of its counter group, which
// makes it the last member of the next higher group. Returns the value.
QV_DECODER_INLINE uint32_t PromoteRank(uint16_t* ranks, uint32_t* group_start, uint32_t place,
                                       uint32_t counter_limit) {
  uint32_t entry = ranks[place];
  const uint32_t value = entry >> kRankValueShift;
  if ((entry & kRankCounterMask) >= counter_limit) [[unlikely]] {  // one more would exceed it
    RegroupRanks(ranks, group_start);
    entry = ranks[place];
  }
  const uint32_t counter = entry & kRankCounterMask;
  // The mask changes nothing for a table that keeps the invariant above; it keeps a block that
  // holds something else from indexing past the table.
  const uint32_t front = group_start[counter] & kRankPlaceMask;
  group_start[counter] = front + 1;
  ranks[place] = ranks[front];
  ranks[front] = static_cast<uint16_t>(entry + 1);
  return value;
}

// Takes the short distance at place and moves it one place toward the front. Returns the byte
// (distance - 1) that stood at place.
QV_DECODER_INLINE uint32_t TakeShortDistance(uint8_t* order, uint32_t place) {
  const uint8_t value = order[place];
  if (place > 0) {
    order[place] = order[place - 1];
    order[place - 1] = value;
  }
  return value;
}

}  // namespace decode
