// DecodeEntry: the main loop that turns the packed data of one entry into its bytes.

#include <algorithm>

#include "decode/bit_input.h"
#include "decode/decoder.h"
#include "decode/decoder_context.h"
#include "decode/decoder_state.h"
#include "decode/token_decoders.h"

namespace decode {
namespace {

// Takes the next flag bit, reading a fresh flag byte when the current one is used up.
QV_DECODER_INLINE bool TakeFlagBit(Decoder& d) {
  if (d.FlagWord == kFlagWordEmpty) [[unlikely]] {
    ReadFlagByte(d);
  }
  const bool bit = (d.FlagWord & kFlagWordTopBit) != 0;
  d.FlagWord <<= 1;
  return bit;
}

// Output is handed over at the start of a step that finds fewer than kFlushMargin ring bytes
// free behind the bytes not handed over yet (FlushNeeded). Rather than ask at every step, the
// loop works out once, after every hand-over, how far BytesRemaining may fall before the
// answer can change, and asks again only from there (OutputCheckAt). Every step counts the
// bytes it appends off BytesRemaining and moves OutPos by as many, and appends at most
// kLongestMatch < kFlushMargin bytes, so the first step that starts with the ring that full
// is the first to start at or below the mark.
QV_DECODER_INLINE bool FlushNeeded(const Decoder& d) {
  const uint32_t flush = d.State->FlushPos;
  return flush != d.OutPos && ((flush - d.OutPos) & kHistoryRingMask) < kFlushMargin;
}

// The lowest BytesRemaining down to which no step needs to ask FlushNeeded or whether the
// entry is complete (below 0): the higher of -1 and BytesRemaining less the bytes that may be
// appended before the ring is that full.
QV_DECODER_INLINE int32_t OutputCheckAt(const Decoder& d) {
  constexpr int32_t kEntryComplete = -1;
  if (FlushNeeded(d)) return d.BytesRemaining;  // ask at the very next step
  const uint32_t free = (d.State->FlushPos - d.OutPos) & kHistoryRingMask;
  // Free ring bytes; none counted means the ring is handed over up to OutPos: all of it free.
  const uint32_t room = free == 0 ? kHistoryRingSize : free;
  const int64_t mark = int64_t{d.BytesRemaining} - (room - (kFlushMargin - 1));
  return mark > kEntryComplete ? static_cast<int32_t>(mark) : kEntryComplete;
}

// The body of an entry: the first fill, the first flag byte, decoding steps until the
// unpacked size is reached, the final hand-over. Returns 0 or -1.
QV_DECODER_INLINE int32_t DecodeSteps(Decoder& d) {
  if (RefillInput(d, true) == -1) return -1;
  ReadFlagByte(d);

  DecoderState& s = *d.State;
  int32_t check_at = OutputCheckAt(d);
  for (;;) {
    // Both checks in one test: either is due only every few thousand steps.
    const bool check_output = d.BytesRemaining <= check_at;
    const bool refill = d.BitPos >= kRefillThreshold * kBitsPerByte;
    if (check_output | refill) [[unlikely]] {
      if (check_output && d.BytesRemaining < 0) break;
      if (refill) {
        if (RefillInput(d, false) == -1) return -1;
        // Damaged data running on past the packed data it was given ends like a failed read.
        if (PackedDataOverrun(d)) return -1;
      }
      if (check_output) {
        if (FlushNeeded(d) && FlushOutput(d) == -1) return -1;
        check_at = OutputCheckAt(d);
      }
    }
    FillWindow(d);
    if (s.LiteralMode != 0) {
      if (DecodeLiteralModeRun(d, check_at) == 0) DecodeLiteral(d);
      continue;
    }
    // Flag bits 1 / 01 / 00: the favoured kind, the other kind, the short family.
    const bool matches_favoured = MatchesFavoured(s);
    // The commonest step of literal-heavy data first, in one test: a 1 flag bit from a flag
    // byte with bits left while literals are favoured (the shift takes that bit).
    if (!matches_favoured & (d.FlagWord != kFlagWordEmpty) &
        ((d.FlagWord & kFlagWordTopBit) != 0)) {
      d.FlagWord <<= 1;
      DecodeLiteral(d);
      continue;
    }
    // The two-bit codes in one test each when both bits are in the flag byte: below
    // kFlagWordSecondBit the word starts 00 with the end mark further down; between it and
    // kFlagWordEmpty it starts 01 (kFlagWordSecondBit itself is a 0 bit and the end mark).
    if (d.FlagWord < kFlagWordSecondBit) {
      d.FlagWord <<= 2;
      DecodeShortMatch(d);
      continue;
    }
    if ((d.FlagWord > kFlagWordSecondBit) & (d.FlagWord < kFlagWordEmpty)) {
      d.FlagWord <<= 2;
      if (matches_favoured) {
        DecodeLiteral(d);
      } else {
        DecodeLongMatch(d);
      }
      continue;
    }
    if (TakeFlagBit(d)) {
      if (matches_favoured) {
        DecodeLongMatch(d);
      } else {
        DecodeLiteral(d);
      }
    } else if (TakeFlagBit(d)) {
      if (matches_favoured) {
        DecodeLiteral(d);
      } else {
        DecodeLongMatch(d);
      }
    } else {
      DecodeShortMatch(d);
    }
  }
  return FlushOutput(d);
}

}  // namespace

int32_t DecodeEntry(DecoderWork& work, ReadPackedFn read, WriteOutputFn write, void* context,
                    uint8_t solid) {
  ResetDecoderState(work, solid);
  work.BytesRemaining = CountOff(work.BytesRemaining, 1);
  if (work.BytesRemaining < 0) return 0;  // an empty entry: neither function is called
  const int32_t remaining_at_start = work.BytesRemaining;

  // The state is decoded in a local copy: stores into the ring could otherwise alias every
  // field of it, and the running averages, weights and modes would go back to memory after
  // every output byte instead of staying in registers.
  DecoderState state = work.State;
  Decoder d = OpenDecoder(work, read, write, context);
  d.State = &state;
  const int32_t result = DecodeSteps(d);
  StoreDecoder(d, work);
  work.State = state;
  // A fresh stream appends to the ring from its start, each step as many bytes as it counts off
  // BytesRemaining (a match copies in pieces, but the bytes past its end are put back as they
  // were); a continued one may have written anywhere.
  const uint32_t appended =
      static_cast<uint32_t>(remaining_at_start) - static_cast<uint32_t>(work.BytesRemaining);
  work.RingDirty = (solid != 0 || appended >= kHistoryRingSize)
                       ? kHistoryRingSize
                       : std::max(work.RingDirty, appended);
  return result;
}

}  // namespace decode
