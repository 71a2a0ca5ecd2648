#pragma once
// Test harness around EncodeEntry: entries encoded from byte vectors (read in pieces of a
// chosen size), and the packed streams decoded back through the decoder, one work block per
// stream as an extraction run holds one.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "decode/decode_harness.h"
#include "encode/encoder.h"

namespace encode_test {

struct MemoryInput {
  const std::vector<uint8_t>* bytes = nullptr;
  size_t pos = 0;
  uint32_t piece = 1u << 20;  // the most one read delivers
  std::vector<uint8_t> packed;

  static int64_t Read(void* context, uint8_t* buffer, uint32_t count) {
    auto& in = *static_cast<MemoryInput*>(context);
    const size_t n = std::min(
        {static_cast<size_t>(count), static_cast<size_t>(in.piece), in.bytes->size() - in.pos});
    std::copy_n(in.bytes->begin() + static_cast<std::ptrdiff_t>(in.pos), n, buffer);
    in.pos += n;
    return static_cast<int64_t>(n);
  }
  static int32_t Write(void* context, const uint8_t* buffer, uint32_t count) {
    auto& in = *static_cast<MemoryInput*>(context);
    in.packed.insert(in.packed.end(), buffer, buffer + count);
    return static_cast<int32_t>(count);
  }
};

// Encodes one entry with work; returns its packed data.
inline std::vector<uint8_t> EncodeWith(encode::EncoderWork& work, const std::vector<uint8_t>& data,
                                       encode::Level level, bool solid, uint32_t piece = 1u << 20) {
  MemoryInput in;
  in.bytes = &data;
  in.piece = piece;
  encode::EncodeIo io;
  io.read = MemoryInput::Read;
  io.write = MemoryInput::Write;
  io.context = &in;
  const encode::EncodeResult r = encode::EncodeEntry(work, level, solid, io);
  if (!r.ok || r.unpacked != data.size() || r.packed != in.packed.size()) return {0xEE};
  return in.packed;
}

inline std::vector<uint8_t> Encode(const std::vector<uint8_t>& data, encode::Level level) {
  auto work = std::make_unique<encode::EncoderWork>();
  return EncodeWith(*work, data, level, false);
}

// Decodes a stream of entries (the first afresh, the rest solid when solid is true) and reports
// whether every one comes back exactly.
inline bool RoundTrips(const std::vector<std::vector<uint8_t>>& entries, encode::Level level,
                       bool solid, uint32_t piece = 1u << 20) {
  auto work = std::make_unique<encode::EncoderWork>();
  decode_test::DecodeHarness decoder;
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool continued = solid && i > 0;
    const std::vector<uint8_t> packed = EncodeWith(*work, entries[i], level, continued, piece);
    decoder.output.clear();
    if (decoder.Decode(packed, static_cast<uint32_t>(entries[i].size()), continued ? 1 : 0) != 0)
      return false;
    if (decoder.output != entries[i]) return false;
  }
  return true;
}

}  // namespace encode_test
