/*
 * Prepares the decoder's state for each entry. A non-solid entry starts from zero bytes, the start
 * values and ranks, and a cleared ring. A solid entry keeps its state and resumes output where the
 * last flush stopped.
 */
#include "decode/decoder_state.h"

#include <algorithm>
#include <cstring>

#include "decode/rank_tables.h"

namespace decode {

void ResetTokenState(DecoderState& state, uint8_t solid) {
  if (solid == 0) {
    std::memset(&state, 0, sizeof state);
    state.LiteralPlaceAvg = kLiteralPlaceAvgStart;
    state.FarDistance = kFarDistanceNear;
    state.LiteralWeight = kWeightStart;
    state.MatchWeight = kWeightStart;
    InitRanks(state);
  }
  state.LiteralMode = 0;
}

void ResetDecoderState(DecoderWork& work, uint8_t solid) {
  ResetTokenState(work.State, solid);
  work.FlagBitsLeft = 0;
  work.FlagByte = 0;
  work.InPos = 0;
  work.InBit = 0;
  work.RepeatCount = 0;
  work.PackedDelivered = 0;
  work.PackedConsumed = 0;
  if (solid == 0) {
    // Every byte past RingDirty is 0 already.
    std::memset(work.HistoryRing, 0, std::min(work.RingDirty, kHistoryRingSize));
    work.RingDirty = 0;
    work.OutPos = 0;
  } else {
    // Resuming at the flush point keeps the earlier entries' bytes as match history and hands none
    // of them over twice.
    work.OutPos = work.State.FlushPos & kHistoryRingMask;
  }
}

}  // namespace decode
