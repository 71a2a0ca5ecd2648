#pragma once
// Test harness around DecodeEntry: a work block, a read function over a byte vector (in pieces
// of a chosen size, with an optional failure), and a write function that collects the output
// and records every call.

#include <cstdint>
#include <memory>
#include <vector>

#include "decode/code_tables.h"
#include "decode/decoder.h"

namespace decode_test {

struct DecodeHarness {
  std::unique_ptr<decode::DecoderWork> work;
  std::vector<uint8_t> packed;  // what read delivers
  size_t read_pos = 0;
  int32_t read_calls = 0;
  int32_t fail_read_at_call = -1;   // this read call (0-based) returns -1
  int32_t fail_write_at_call = -1;  // this write call (0-based) returns -1
  std::vector<uint8_t> output;
  std::vector<int32_t> write_counts;  // count of every write call

  DecodeHarness() : work(new decode::DecoderWork) {
    // A fresh block holds whatever the allocator left; fill it with a pattern so that nothing
    // relies on zeroed memory.
    std::fill_n(reinterpret_cast<uint8_t*>(work.get()), sizeof(decode::DecoderWork), 0xA5);
    decode::BuildCodeLists();
    decode::BuildDecodeTables(*work);
  }

  static int32_t Read(void* context, uint8_t* buffer, int32_t count) {
    auto& h = *static_cast<DecodeHarness*>(context);
    if (h.read_calls++ == h.fail_read_at_call) return -1;
    const size_t n = std::min(static_cast<size_t>(count), h.packed.size() - h.read_pos);
    std::copy_n(h.packed.begin() + h.read_pos, n, buffer);
    h.read_pos += n;
    return static_cast<int32_t>(n);
  }

  static int32_t Write(void* context, const uint8_t* buffer, int32_t count) {
    auto& h = *static_cast<DecodeHarness*>(context);
    if (static_cast<int32_t>(h.write_counts.size()) == h.fail_write_at_call) return -1;
    h.write_counts.push_back(count);
    h.output.insert(h.output.end(), buffer, buffer + count);
    return count;
  }

  // Decodes one entry of size bytes from packed data.
  int32_t Decode(const std::vector<uint8_t>& data, uint32_t size, uint8_t solid = 0) {
    packed = data;
    read_pos = 0;
    work->BytesRemaining = static_cast<int32_t>(size);
    return decode::DecodeEntry(*work, &Read, &Write, this, solid);
  }
};

}  // namespace decode_test
