#pragma once
// Decoder: the working view of one DecodeEntry call.
//
// DecodeEntry notes where the HistoryRing, the DecoderState, the tables and the InputBuffer lie
// in the work block, remembers the caller's two functions, and copies the per-entry variables
// of DecoderWork (BytesRemaining, OutPos, the bit position, the flag byte, the repeat counter,
// the overrun-guard counters) into this local record; they are stored back when the call
// returns. Kept in a local whose address never escapes, they stay in registers across the
// byte stores into the ring, which the compiler would otherwise have to assume alias them.
//
// Every operation that takes a Decoder& is defined inline (always inlined) for that reason.

#include <cstdint>

#include "decode/decoder.h"
#include "decode/decoder_work.h"

#define QV_DECODER_INLINE [[gnu::always_inline]] inline

namespace decode {

struct Decoder {
  uint8_t* Ring;  // DecoderWork::HistoryRing
  DecoderState* State;
  const DecodeTables* Tables;
  uint8_t* Input;  // DecoderWork::InputBuffer
  ReadPackedFn Read;
  WriteOutputFn Write;
  void* Context;  // handed to Read and Write

  // Bit position in the InputBuffer: InPos * 8 + InBit (see bit_input.h).
  uint32_t BitPos;
  // The bit window (bit_input.h): the stream bits from BitPos on, the first in bit 63, and the
  // InputBuffer byte from which the next FillWindow continues it.
  uint64_t Window;
  uint32_t NextByte;
  uint32_t OutPos;
  int32_t BytesRemaining;
  // The flag bits not taken yet, the next one in bit 31, followed by a single 1 bit that marks
  // where they end (kFlagWordEmpty: none left). DecoderWork keeps them as FlagByte and
  // FlagBitsLeft; one word takes a bit with a shift and tells "none left" with one compare.
  uint32_t FlagWord;
  uint32_t RepeatCount;
  uint64_t PackedDelivered;
  uint64_t PackedConsumed;
};

// ---- Flag word ----------------------------------------------------------------------------------

inline constexpr uint32_t kFlagWordTopBit = 0x80000000u;
inline constexpr uint32_t kFlagWordEmpty = kFlagWordTopBit;  // only the end mark
inline constexpr uint32_t kFlagWordSecondBit = kFlagWordTopBit >> 1;
inline constexpr uint32_t kFlagWordByteShift = 24;
inline constexpr int32_t kFlagBitsPerByte = 8;
inline constexpr uint32_t kFlagWordLastBit = 31;

// A fresh flag byte, all 8 bits to take.
QV_DECODER_INLINE uint32_t FullFlagWord(uint32_t flag_byte) {
  return (flag_byte << kFlagWordByteShift) | (kFlagWordTopBit >> kFlagBitsPerByte);
}

// From DecoderWork's form: flag_bits_left (0-8) bits on top of flag_byte.
QV_DECODER_INLINE uint32_t FlagWordOf(uint8_t flag_byte, int32_t flag_bits_left) {
  const int32_t left = flag_bits_left < 0                  ? 0
                       : flag_bits_left > kFlagBitsPerByte ? kFlagBitsPerByte
                                                           : flag_bits_left;
  return (uint32_t{flag_byte} << kFlagWordByteShift) | (kFlagWordTopBit >> left);
}

QV_DECODER_INLINE int32_t FlagBitsLeft(const Decoder& d) {
  return static_cast<int32_t>(kFlagWordLastBit) - __builtin_ctz(d.FlagWord);
}

// The flag bits not taken yet in DecoderWork's form: on top of a byte, the end mark removed.
QV_DECODER_INLINE uint8_t FlagByteOf(uint32_t flag_word) {
  return static_cast<uint8_t>((flag_word & (flag_word - 1)) >> kFlagWordByteShift);
}

QV_DECODER_INLINE Decoder OpenDecoder(DecoderWork& work, ReadPackedFn read, WriteOutputFn write,
                                      void* context) {
  Decoder d;
  d.Ring = work.HistoryRing;
  d.State = &work.State;
  d.Tables = &work.Tables;
  d.Input = work.InputBuffer;
  d.Read = read;
  d.Write = write;
  d.Context = context;
  d.BitPos = work.InPos * 8 + work.InBit;
  d.Window = 0;
  d.NextByte = 0;
  d.OutPos = work.OutPos;
  d.BytesRemaining = work.BytesRemaining;
  d.FlagWord = FlagWordOf(work.FlagByte, work.FlagBitsLeft);
  d.RepeatCount = work.RepeatCount;
  d.PackedDelivered = work.PackedDelivered;
  d.PackedConsumed = work.PackedConsumed;
  return d;
}

QV_DECODER_INLINE void StoreDecoder(const Decoder& d, DecoderWork& work) {
  work.InPos = d.BitPos / 8;
  work.InBit = d.BitPos % 8;
  work.OutPos = d.OutPos;
  work.BytesRemaining = d.BytesRemaining;
  work.FlagByte = FlagByteOf(d.FlagWord);
  work.FlagBitsLeft = FlagBitsLeft(d);
  work.RepeatCount = d.RepeatCount;
  work.PackedDelivered = d.PackedDelivered;
  work.PackedConsumed = d.PackedConsumed;
}

// BytesRemaining is a 32-bit signed count that wraps like the machine register it stands for:
// an unpacked size of exactly 2^31 reads as -2^31 and becomes 2^31 - 1 after the first
// decrement. The arithmetic goes through uint32_t so that the wrap is well defined.
QV_DECODER_INLINE int32_t CountOff(int32_t remaining, uint32_t count) {
  return static_cast<int32_t>(static_cast<uint32_t>(remaining) - count);
}

}  // namespace decode
