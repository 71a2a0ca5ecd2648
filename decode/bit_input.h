#pragma once
// Bit input: the packed data of an entry read as one stream of bits, the bits of each byte
// from the most significant to the least significant.
//
// Reader state (in Decoder, stored back into DecoderWork as InPos/InBit):
//
//   BitPos = InPos * 8 + InBit
//   InPos  byte position in InputBuffer of the next unconsumed bit
//   InBit  0-7, that bit's offset in its byte, counted from the most significant bit
//
// PeekBits returns the 16 bits from that bit on without consuming them, built from the bytes
// InPos, InPos+1 and InPos+2 (it loads four bytes; the fourth is shifted out). SkipBits moves
// BitPos forward. Both start at 0 for every entry.
//
// Bit window: the token decoders do not go back to the buffer for every symbol. Window holds
// the stream bits from BitPos on, the first in bit 63, so a symbol is looked up with one shift
// and consumed with another, and the buffer is read once per decoding step (FillWindow, at the
// start of the step). NextByte is the buffer byte the next FillWindow continues from; the bits
// of the bytes before it are in the window already: held = NextByte * 8 - BitPos of them, 0 to
// 63. FillWindow loads the 8 bytes at NextByte, places them behind the held bits and moves
// NextByte on by as many whole bytes as fit, so that afterwards all 64 bits of the window are
// stream bits and at least 56 of them are counted as held. The window's bits below the held
// ones are either 0 (shifted in by SkipBits) or the very bits the next load puts there (the
// part of a byte that did not fit), so ORing the load in is exact. A step consumes at most
// kMaxStepBits (46) bits, and no peek in it looks further than 16 bits past what was consumed
// before it, so every peek of a step stays inside the 64 bits filled at its start. SkipBits
// moves BitPos and the window together, so PeekBits and PeekWindow always see the same bits.
// RefillInput, which changes the buffer, opens the window afresh (OpenWindow).
//
// Refill margin: DecodeEntry refills at the start of any decoding step that finds InPos at
// kRefillThreshold (8192 - 12) or more. One decoding step, flag byte included, consumes at most
// kMaxStepBits bits, so InPos stays at or below 8185 within a step and a peek never reads past
// byte 8188: the buffer's 16 spare bytes are more than enough. A sliding refill moves the
// unconsumed tail to the front and asks the read function for exactly as many bytes as were
// consumed; bytes it does not deliver keep their previous contents (a well-formed stream never
// consumes them, and InputBuffer is cleared when the tables are built so that damaged data that
// does is at least deterministic). InPos therefore never exceeds 8191, so keeping it within
// 16 bits needs no masking.

#include <cstdint>
#include <cstring>

#include "decode/code_tables.h"
#include "decode/decoder_context.h"

namespace decode {

inline constexpr uint32_t kPeekBits = 16;
inline constexpr uint32_t kBitsPerByte = 8;
// The widest decoding step: a flag byte (10 bits), the repeat bit (1), the short symbol of a
// far match (8), its length (12) and its 15 distance bits.
inline constexpr uint32_t kMaxStepBits = 46;
static_assert((kRefillThreshold * kBitsPerByte - 1 + kMaxStepBits) / kBitsPerByte +
                      sizeof(uint32_t) <=
                  kInputBufferSize + kInputSpareBytes,
              "a peek inside a decoding step must stay inside InputBuffer and its spare bytes");

// Overrun guard against endless decoding of damaged data. A well-formed stream ends inside the
// packed data it was given: every bit the decoder consumes was written by the packer, and the
// decoder stops as soon as the unpacked size is reached. Damaged data can instead go on
// yielding tokens that produce nothing (repeats of a zero-length match, switches of the short
// code pair, literal-mode escapes) and, once the packed data is exhausted, keep decoding stale
// buffer bytes for as long as BytesRemaining allows. So DecodeEntry checks at every sliding
// refill whether the bytes consumed so far exceed the bytes the read function delivered by more
// than kOverrunAllowance, and if so ends the entry with -1, as if the read had failed. Every
// decoding step consumes at least one bit, so a damaged entry stops within about one buffer
// (8 KB) of packed data past its end.
inline constexpr uint64_t kOverrunAllowance = 64;

QV_DECODER_INLINE uint32_t InPos(const Decoder& d) {
  return d.BitPos / kBitsPerByte;
}
QV_DECODER_INLINE uint32_t InBit(const Decoder& d) {
  return d.BitPos % kBitsPerByte;
}

// The next 16 bits of the stream, the first in bit 15. Consumes nothing.
QV_DECODER_INLINE uint32_t PeekBits(const Decoder& d) {
  uint32_t word;
  std::memcpy(&word, d.Input + InPos(d), sizeof word);
  word = __builtin_bswap32(word);  // the bytes at InPos.. as a big-endian number
  return (word << InBit(d)) >> (32 - kPeekBits);
}

inline constexpr uint32_t kWindowBits = 64;
inline constexpr uint32_t kWindowLoadBytes = sizeof(uint64_t);
// After a FillWindow at least this many of the window's bits are held (counted as taken from
// the buffer): enough for a whole step and its last peek.
inline constexpr uint32_t kWindowHeldAfterFill = kWindowBits - kBitsPerByte;  // 56
static_assert(kMaxStepBits - 1 + kPeekBits <= kWindowBits,
              "every peek of a step must lie inside the window filled at its start");
static_assert(kMaxStepBits <= kWindowHeldAfterFill);
// FillWindow loads 8 bytes at NextByte <= InPos + 7 with InPos below kRefillThreshold.
static_assert(kRefillThreshold - 1 + (kWindowBits - 1) / kBitsPerByte + kWindowLoadBytes <=
                  kInputBufferSize + kInputSpareBytes,
              "a window load must stay inside InputBuffer and its spare bytes");

// The 8 bytes at p as a big-endian number: the first byte's most significant bit on top.
QV_DECODER_INLINE uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return __builtin_bswap64(word);
}

// Starts the window at BitPos from the buffer as it is now (after a refill, at entry start).
QV_DECODER_INLINE void OpenWindow(Decoder& d) {
  d.Window = LoadBigEndian64(d.Input + InPos(d)) << InBit(d);
  d.NextByte = InPos(d) + kWindowLoadBytes - 1;  // the last loaded byte is loaded again
}

// Tops the window up at the start of a decoding step (see above). The load brings the window
// to 64 stream bits; as many whole bytes of them as fit count as held, so the next byte is
// (BitPos + 63) / 8 whatever NextByte was (NextByte * 8 is a whole number of bytes).
QV_DECODER_INLINE void FillWindow(Decoder& d) {
  const uint32_t held = d.NextByte * kBitsPerByte - d.BitPos;
  d.Window |= LoadBigEndian64(d.Input + d.NextByte) >> held;
  d.NextByte = (d.BitPos + kWindowBits - 1) / kBitsPerByte;
}

// The next 16 stream bits from the window, the first in bit 15: the same value as PeekBits.
QV_DECODER_INLINE uint32_t PeekWindow(const Decoder& d) {
  return static_cast<uint32_t>(d.Window >> (kWindowBits - kPeekBits));
}

// Consumes n bits, 1 to 16.
QV_DECODER_INLINE void SkipBits(Decoder& d, uint32_t n) {
  d.BitPos += n;
  d.Window <<= n;
}

// Reads one symbol of a code: its symbol table (code_tables.h) is indexed with the top W bits
// of the next 16 stream bits (W from the table's size), and the length stored beside the
// symbol found is consumed.
template <uint32_t TableSize>
QV_DECODER_INLINE uint32_t ReadSymbol(Decoder& d, const uint16_t (&table)[TableSize]) {
  constexpr uint32_t width = __builtin_ctz(TableSize);
  static_assert(TableSize == (1u << width) && width <= kPeekBits);
  const uint32_t entry = table[d.Window >> (kWindowBits - width)];
  SkipBits(d, entry >> kSymbolLengthShift);
  return entry & kSymbolByteMask;
}

QV_DECODER_INLINE uint32_t Delivered(int32_t result, int32_t count) {
  return result < 0 ? 0 : static_cast<uint32_t>(result < count ? result : count);
}

// First fill (first = true): asks for a whole buffer. Sliding refill: moves the 8192 - InPos
// unconsumed bytes to the front and asks for InPos bytes behind them. Either way InPos becomes
// 0 (also on failure), InBit stays and the window is opened on the new contents. Returns 0, or -1
// when the read function returned -1; the count it reports otherwise only feeds the overrun guard.
QV_DECODER_INLINE int32_t RefillInput(Decoder& d, bool first) {
  int32_t result;
  uint32_t asked;
  if (first) {
    asked = kInputBufferSize;
    result = d.Read(d.Context, d.Input, static_cast<int32_t>(asked));
  } else {
    asked = InPos(d);
    std::memmove(d.Input, d.Input + asked, kInputBufferSize - asked);
    d.PackedConsumed += asked;
    result = d.Read(d.Context, d.Input + (kInputBufferSize - asked), static_cast<int32_t>(asked));
  }
  d.BitPos = InBit(d);
  OpenWindow(d);
  d.PackedDelivered += Delivered(result, static_cast<int32_t>(asked));
  return result == -1 ? -1 : 0;
}

// True when the entry has consumed more packed data than it was given, beyond the allowance.
QV_DECODER_INLINE bool PackedDataOverrun(const Decoder& d) {
  return d.PackedConsumed > d.PackedDelivered + kOverrunAllowance;
}

}  // namespace decode
