// DecodeEntry: the main loop that turns the packed data of one entry into its bytes.

#include "decode/bit_input.h"
#include "decode/decoder.h"
#include "decode/decoder_context.h"
#include "decode/decoder_state.h"
#include "decode/token_decoders.h"

namespace decode {
namespace {

inline constexpr uint32_t kFlagTopBit = 0x80;
inline constexpr uint32_t kFlagByteMask = 0xFF;
inline constexpr int32_t kFlagBitsPerByte = 8;

// Takes the next flag bit, reading a fresh flag byte when the current one is used up.
QV_DECODER_INLINE bool TakeFlagBit(Decoder& d) {
  if (--d.FlagBitsLeft < 0) [[unlikely]] {
    ReadFlagByte(d);
    d.FlagBitsLeft = kFlagBitsPerByte - 1;
  }
  const bool bit = (d.FlagByte & kFlagTopBit) != 0;
  d.FlagByte = (d.FlagByte << 1) & kFlagByteMask;
  return bit;
}

// The body of an entry: the first fill, the first flag byte, decoding steps until the
// unpacked size is reached, the final hand-over. Returns 0 or -1.
QV_DECODER_INLINE int32_t DecodeSteps(Decoder& d) {
  if (RefillInput(d, true) == -1) return -1;
  ReadFlagByte(d);
  d.FlagBitsLeft = kFlagBitsPerByte;

  DecoderState& s = *d.State;
  while (d.BytesRemaining >= 0) {
    if (d.BitPos >= kRefillThreshold * kBitsPerByte) [[unlikely]] {
      if (RefillInput(d, false) == -1) return -1;
      // Damaged data running on past the packed data it was given ends like a failed read.
      if (PackedDataOverrun(d)) return -1;
    }
    FillWindow(d);
    if (s.FlushPos != d.OutPos && ((s.FlushPos - d.OutPos) & kHistoryRingMask) < kFlushMargin)
        [[unlikely]] {
      if (FlushOutput(d) == -1) return -1;
    }
    if (s.LiteralMode != 0) {
      DecodeLiteral(d);
      continue;
    }
    // Flag bits 1 / 01 / 00: the favoured kind, the other kind, the short family.
    const bool matches_favoured = MatchesFavoured(s);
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

  // The state is decoded in a local copy: stores into the ring could otherwise alias every
  // field of it, and the running averages, weights and modes would go back to memory after
  // every output byte instead of staying in registers.
  DecoderState state = work.State;
  Decoder d = OpenDecoder(work, read, write, context);
  d.State = &state;
  const int32_t result = DecodeSteps(d);
  StoreDecoder(d, work);
  work.State = state;
  return result;
}

}  // namespace decode
