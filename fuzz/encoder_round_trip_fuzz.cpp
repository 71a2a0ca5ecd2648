// libFuzzer target: the encoder's round trip. Arbitrary bytes are compressed at every level,
// as one entry and as a solid stream of three entries, and decoded with the installer's
// decoder: the bytes and their CRC-32 must come back, and the packed data must end where the
// decoder stops (behind it only the padding byte).
//
// A second reading holds the streams against readers that take the other side of the token
// model's two threshold rules (tests/encode/side_reader.h): no token may land on either split,
// and the bytes must come back there too. The installer's decoder alone cannot see such a token.
//
// ./dev fuzz seeds this target with the compression corpus and lets inputs grow to 64 KiB at once
// (-max_len, -len_control=0): left to itself libFuzzer kept them under 75 bytes for most of an
// hour, too short to reach the far thresholds.
//
// Input layout: byte 0 options (bits 0-1: how many times the rest is repeated, 1, 16, 256 or
// 4096 times, at most 300 KB, so that streams also cross the window and reach far distances;
// bits 2-7 and byte 1: where the solid entries are split), then the data.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/crc32.h"
#include "decode/code_tables.h"
#include "decode/decoder.h"
#include "encode/encoder.h"
#include "tests/encode/side_reader.h"

namespace {

constexpr size_t kHeaderSize = 2;
constexpr size_t kLargestInput = 300 * 1024;
constexpr uint32_t kRepeatFactors[] = {1, 16, 256, 4096};

struct Io {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  std::vector<uint8_t> out;
};

int64_t Read(void* context, uint8_t* buffer, uint32_t count) {
  auto& io = *static_cast<Io*>(context);
  const size_t n = std::min<size_t>(count, io.size - io.pos);
  if (n != 0) std::memcpy(buffer, io.data + io.pos, n);
  io.pos += n;
  return static_cast<int64_t>(n);
}

int32_t WritePacked(void* context, const uint8_t* buffer, uint32_t count) {
  static_cast<Io*>(context)->out.insert(static_cast<Io*>(context)->out.end(), buffer,
                                        buffer + count);
  return static_cast<int32_t>(count);
}

int32_t ReadPacked(void* context, uint8_t* buffer, int32_t count) {
  auto& io = *static_cast<Io*>(context);
  const size_t n = std::min<size_t>(static_cast<size_t>(count), io.size - io.pos);
  if (n != 0) std::memcpy(buffer, io.data + io.pos, n);
  io.pos += n;
  return static_cast<int32_t>(n);
}

int32_t WriteOutput(void* context, const uint8_t* buffer, int32_t count) {
  auto& io = *static_cast<Io*>(context);
  io.out.insert(io.out.end(), buffer, buffer + count);
  return count;
}

uint32_t Crc(const uint8_t* data, size_t size) {
  return archive::Crc32Update(archive::kCrc32Start, data, static_cast<int32_t>(size));
}

decode::DecoderWork& DecoderBlock() {
  static decode::DecoderWork* work = [] {
    auto* w = new decode::DecoderWork;
    decode::BuildCodeLists();
    decode::BuildDecodeTables(*w);
    return w;
  }();
  return *work;
}

// Encodes the entries (as one solid stream when solid) and decodes them back.
void RoundTrip(const std::vector<std::pair<const uint8_t*, size_t>>& entries, encode::Level level,
               bool solid) {
  static encode::EncoderWork* encoder_block = new encode::EncoderWork;
  encode::EncoderWork* encoder = encoder_block;  // reused, as one archive reuses it
  decode::DecoderWork& decoder = DecoderBlock();
  static encode_test::SideReader* other_block =
      new encode_test::SideReader(encode_test::kOtherSides);
  encode_test::SideReader& other = *other_block;
  other.split_tokens = 0;
  std::vector<uint8_t> other_out;
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool continued = solid && i > 0;
    Io in{entries[i].first, entries[i].second, 0, {}};
    encode::EncodeIo io;
    io.read = Read;
    io.write = WritePacked;
    io.context = &in;
    const encode::EncodeResult r = encode::EncodeEntry(*encoder, level, continued, io);
    if (!r.ok || r.unpacked != entries[i].second || r.packed != in.out.size()) __builtin_trap();

    Io packed{in.out.data(), in.out.size(), 0, {}};
    decoder.BytesRemaining = static_cast<int32_t>(entries[i].second);
    if (decode::DecodeEntry(decoder, ReadPacked, WriteOutput, &packed, continued ? 1 : 0) != 0) {
      __builtin_trap();
    }
    if (packed.out.size() != entries[i].second ||
        (entries[i].second != 0 &&
         std::memcmp(packed.out.data(), entries[i].first, entries[i].second) != 0) ||
        Crc(packed.out.data(), packed.out.size()) != Crc(entries[i].first, entries[i].second)) {
      __builtin_trap();
    }
    // Everything but the padding byte was needed: the decoder consumed into the last byte.
    if (in.out.size() > 1 && decoder.PackedConsumed + decoder.InPos + 2 < in.out.size()) {
      __builtin_trap();
    }
    // The second reading: no token on a split, and the same bytes on the other side of both.
    if (!encode_test::ReadEntry(other, in.out, static_cast<uint32_t>(entries[i].second), continued,
                                other_out) ||
        other.split_tokens != 0 || other_out.size() != entries[i].second ||
        (entries[i].second != 0 &&
         std::memcmp(other_out.data(), entries[i].first, entries[i].second) != 0)) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return 0;
  const uint8_t options = data[0];
  const uint32_t split = (static_cast<uint32_t>(options >> 2) << 8) | data[1];
  const uint8_t* rest = data + kHeaderSize;
  const size_t rest_size = size - kHeaderSize;
  std::vector<uint8_t> input;
  const uint32_t factor = kRepeatFactors[options & 3];
  for (uint32_t k = 0; k < factor && input.size() + rest_size <= kLargestInput; ++k)
    input.insert(input.end(), rest, rest + rest_size);

  const size_t first = input.empty() ? 0 : split % (input.size() + 1);
  const size_t second = first + (input.size() - first) / 2;
  const std::vector<std::pair<const uint8_t*, size_t>> whole = {{input.data(), input.size()}};
  const std::vector<std::pair<const uint8_t*, size_t>> parts = {
      {input.data(), first},
      {input.data() + first, second - first},
      {input.data() + second, input.size() - second}};
  for (encode::Level level : {encode::Level::kFast, encode::Level::kNormal, encode::Level::kBest}) {
    RoundTrip(whole, level, false);
    RoundTrip(parts, level, true);
  }
  return 0;
}
