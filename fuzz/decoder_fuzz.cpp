// libFuzzer target: DecodeEntry on arbitrary packed data.
//
// Input layout: bytes 0-3 the unpacked size (little-endian; sizes below 2^31 are cut to 4 MB so
// that one run stays quick, sizes from 2^31 on are kept to reach the signed-count edge), byte 4
// option bits (bit 0: decode the same data once more as a solid continuation), then the packed
// data. The work block is reused across runs, as an extraction run reuses it across entries.
//
// Checked beyond the sanitizers: every buffer handed to the write function lies inside the
// HistoryRing, counts are never negative, a successful entry hands over at least its size, and
// the decoder never consumes more than a buffer's worth past the data it was given.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "decode/bit_input.h"
#include "decode/code_tables.h"
#include "decode/decoder.h"

namespace {

constexpr size_t kHeaderSize = 5;
constexpr uint32_t kSignedLimit = 0x80000000u;
constexpr uint32_t kQuickSizeMask = (4u << 20) - 1;

struct Run {
  decode::DecoderWork* work;
  const uint8_t* data;
  size_t size;
  size_t pos;
  uint64_t handed_over;
};

int32_t Read(void* context, uint8_t* buffer, int32_t count) {
  auto& r = *static_cast<Run*>(context);
  if (count < 0) __builtin_trap();
  const size_t n = std::min(static_cast<size_t>(count), r.size - r.pos);
  std::memcpy(buffer, r.data + r.pos, n);
  r.pos += n;
  return static_cast<int32_t>(n);
}

int32_t Write(void* context, const uint8_t* buffer, int32_t count) {
  auto& r = *static_cast<Run*>(context);
  const uint8_t* ring = r.work->HistoryRing;
  if (count < 0 || buffer < ring || buffer + count > ring + decode::kHistoryRingSize) {
    __builtin_trap();
  }
  r.handed_over += static_cast<uint32_t>(count);
  return count;
}

decode::DecoderWork& Work() {
  static decode::DecoderWork* work = [] {
    auto* w = new decode::DecoderWork;
    decode::BuildCodeLists();
    decode::BuildDecodeTables(*w);
    return w;
  }();
  return *work;
}

void DecodeOnce(const uint8_t* packed, size_t packed_size, uint32_t size, uint8_t solid) {
  decode::DecoderWork& work = Work();
  // Copy into a block of exactly its size so that any over-read of the input shows.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[packed_size]);
  if (packed_size != 0) std::memcpy(copy.get(), packed, packed_size);
  Run run{&work, copy.get(), packed_size, 0, 0};
  work.BytesRemaining = static_cast<int32_t>(size);
  const int32_t result = decode::DecodeEntry(work, &Read, &Write, &run, solid);
  if (result != 0 && result != -1) __builtin_trap();
  if (result == 0 && size != 0 && size < kSignedLimit && run.handed_over < size) __builtin_trap();
  if (work.PackedConsumed > packed_size + decode::kOverrunAllowance + decode::kInputBufferSize) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return 0;
  uint32_t unpacked = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                      (static_cast<uint32_t>(data[2]) << 16) |
                      (static_cast<uint32_t>(data[3]) << 24);
  if (unpacked < kSignedLimit) unpacked &= kQuickSizeMask;
  const uint8_t options = data[4];
  DecodeOnce(data + kHeaderSize, size - kHeaderSize, unpacked, 0);
  if ((options & 1) != 0) DecodeOnce(data + kHeaderSize, size - kHeaderSize, unpacked, 1);
  return 0;
}
