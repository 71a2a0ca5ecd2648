#pragma once
// Bit output: the packed stream as the decoder reads it, bits first-bit-first, each byte from
// its most significant bit.
//
// A flag byte is read by the decoder before the tokens whose kinds it tells, but its value is
// known only once those tokens are chosen. So while a flag byte is open, the fields of the
// tokens that follow are held back as a list of pieces; when the flag byte is complete, its
// code goes out first and the held pieces behind it. At most eight tokens are held.

#include <cstdint>
#include <vector>

namespace encode {

// One field of at most 32 bits, right-aligned.
struct BitPiece {
  uint32_t bits;
  uint32_t count;
};

struct BitOutput {
  std::vector<uint8_t> bytes;  // whole bytes written so far (the caller drains them)
  uint64_t accumulator = 0;    // bits not yet in bytes, right-aligned
  uint32_t pending_bits = 0;   // how many
  uint64_t total_bits = 0;     // every bit written since the entry started, held pieces aside
  bool holding = false;        // pieces go to held instead of bytes
  std::vector<BitPiece> held;
};

inline void PutBitsNow(BitOutput& out, uint32_t bits, uint32_t count) {
  out.total_bits += count;
  out.accumulator = (out.accumulator << count) | bits;
  out.pending_bits += count;
  while (out.pending_bits >= 8) {
    out.pending_bits -= 8;
    out.bytes.push_back(static_cast<uint8_t>(out.accumulator >> out.pending_bits));
  }
}

// Appends the low count bits of bits (count 0 to 32), or holds them while a flag byte is open.
inline void PutBits(BitOutput& out, uint32_t bits, uint32_t count) {
  if (count == 0) return;
  if (out.holding) {
    out.held.push_back({bits, count});
  } else {
    PutBitsNow(out, bits, count);
  }
}

// Writes the held pieces behind what was written, and writes straight on from there.
inline void ReleaseHeld(BitOutput& out) {
  out.holding = false;
  for (const BitPiece& piece : out.held)
    PutBitsNow(out, piece.bits, piece.count);
  out.held.clear();
}

// Pads the last byte with zero bits.
inline void PadToByte(BitOutput& out) {
  if (out.pending_bits != 0) PutBitsNow(out, 0, 8 - out.pending_bits);
}

}  // namespace encode
