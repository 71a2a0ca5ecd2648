// DecodeEntry's contract with its caller: empty and oversized entries, read and write failures,
// solid continuation, and the overrun guard on damaged data.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "decode_harness.h"
#include "fixture_archive.h"

namespace decode_test {
namespace {

FixtureEntry Entry(const char* archive, size_t index) {
  FixtureArchive a = LoadFixtureArchive(archive);
  EXPECT_GT(a.entries.size(), index) << archive;
  return a.entries.size() > index ? a.entries[index] : FixtureEntry{};
}

// Sizes for which the entry ends before anything is read: 0, and every size from 2^31 + 1 on,
// which stays negative after the first decrement of the signed 32-bit count.
TEST(DecodeEntry, EntryThatEndsAtOnceCallsNeitherFunction) {
  for (uint32_t size : {0u, 0x80000001u, 0xFFFFFFFFu}) {
    DecodeHarness h;
    EXPECT_EQ(h.Decode({1, 2, 3}, size), 0) << size;
    EXPECT_EQ(h.read_calls, 0) << size;
    EXPECT_TRUE(h.write_counts.empty()) << size;
  }
}

TEST(DecodeEntry, ReadFailureOnFirstFillFails) {
  const FixtureEntry e = Entry("readme_154_normal.rar", 0);
  DecodeHarness h;
  h.fail_read_at_call = 0;
  EXPECT_EQ(h.Decode(e.packed, e.unpacked_size), -1);
  EXPECT_TRUE(h.write_counts.empty());
}

// The audio entry's packed data is larger than one buffer: the second read is a sliding refill.
// Its failure ends the entry without handing over what was decoded since the last flush.
TEST(DecodeEntry, ReadFailureOnSlidingRefillHandsNothingOver) {
  const FixtureEntry e = Entry("audio_dos_names_unpack15.rar", 0);
  ASSERT_GT(e.packed.size(), decode::kInputBufferSize);
  DecodeHarness h;
  h.fail_read_at_call = 1;
  EXPECT_EQ(h.Decode(e.packed, e.unpacked_size), -1);
  EXPECT_EQ(h.read_calls, 2);
  EXPECT_TRUE(h.write_counts.empty());
}

TEST(DecodeEntry, WriteFailureFails) {
  const FixtureEntry e = Entry("readme_154_normal.rar", 0);
  DecodeHarness h;
  h.fail_write_at_call = 0;
  EXPECT_EQ(h.Decode(e.packed, e.unpacked_size), -1);
}

// A sliding refill asks for exactly the bytes consumed (8180 to 8191 of them, by the refill
// rule); any other count would misalign the stream and break the checksum.
TEST(DecodeEntry, SlidingRefillAsksForExactlyTheConsumedBytes) {
  const FixtureEntry e = Entry("audio_dos_names_unpack15.rar", 0);
  struct Reader {
    const std::vector<uint8_t>* data;
    size_t pos = 0;
    std::vector<int32_t> counts;
    std::vector<uint8_t> out;
  } r;
  r.data = &e.packed;
  auto read = [](void* c, uint8_t* buffer, int32_t count) -> int32_t {
    auto& r = *static_cast<Reader*>(c);
    r.counts.push_back(count);
    const size_t n = std::min<size_t>(count, r.data->size() - r.pos);
    std::copy_n(r.data->begin() + r.pos, n, buffer);
    r.pos += n;
    return static_cast<int32_t>(n);
  };
  auto write = [](void* c, const uint8_t* buffer, int32_t count) -> int32_t {
    auto& r = *static_cast<Reader*>(c);
    r.out.insert(r.out.end(), buffer, buffer + count);
    return count;
  };
  DecodeHarness h;
  h.work->BytesRemaining = static_cast<int32_t>(e.unpacked_size);
  ASSERT_EQ(decode::DecodeEntry(*h.work, read, write, &r, 0), 0);
  EXPECT_EQ(Crc32(r.out), e.file_crc);
  ASSERT_GE(r.counts.size(), 2u);
  EXPECT_EQ(r.counts[0], 8192);
  for (size_t i = 1; i < r.counts.size(); ++i) {
    EXPECT_GE(r.counts[i], static_cast<int32_t>(decode::kRefillThreshold)) << i;
    EXPECT_LT(r.counts[i], 8192) << i;
  }
}

// A solid entry continues at the previous entry's end and may copy from its bytes; a non-solid
// entry after it starts afresh with a cleared ring.
TEST(DecodeEntry, SolidContinuationKeepsRingAndPosition) {
  const FixtureArchive a = LoadFixtureArchive("solid.rar");
  ASSERT_EQ(a.entries.size(), 2u);
  DecodeHarness h;
  ASSERT_EQ(h.Decode(a.entries[0].packed, a.entries[0].unpacked_size, 0), 0);
  EXPECT_EQ(h.work->OutPos, 21u);
  ASSERT_EQ(h.Decode(a.entries[1].packed, a.entries[1].unpacked_size, 1), 0);
  EXPECT_EQ(h.work->OutPos, 46u);
  EXPECT_EQ(h.work->State.FlushPos, 46u);
  EXPECT_EQ(std::string(h.work->HistoryRing, h.work->HistoryRing + 46),
            "rar15 oracle payload\nrar15 oracle second file\n");
  // Decoded without its predecessor (non-solid), the second entry cannot be right.
  DecodeHarness fresh;
  fresh.Decode(a.entries[1].packed, a.entries[1].unpacked_size, 0);
  EXPECT_NE(Crc32(fresh.output), a.entries[1].file_crc);
}

// A non-solid entry starts on a ring of zeros whatever the work block decoded before (damaged
// data that copies from before its start finds zeros, never an earlier entry's bytes), also
// when the ring is cleared only as far as earlier entries wrote it.
TEST(DecodeEntry, AFreshEntryStartsOnARingOfZeros) {
  const FixtureEntry small = Entry("compressed.rar", 0);
  const FixtureEntry text = Entry("readme_154_normal.rar", 0);
  std::mt19937 random(2024);
  std::vector<uint8_t> damaged(3000);
  for (auto& b : damaged)
    b = static_cast<uint8_t>(random());
  struct Before {
    const char* what;
    std::vector<uint8_t> packed;
    uint32_t size;
  };
  const Before befores[] = {{"a text entry", text.packed, text.unpacked_size},
                            {"damaged data run long", damaged, 0x7FFFFFFF},
                            {"the small entry itself", small.packed, small.unpacked_size}};
  for (const Before& before : befores) {
    DecodeHarness h;
    h.Decode(before.packed, before.size);
    h.output.clear();
    ASSERT_EQ(h.Decode(small.packed, small.unpacked_size), 0) << before.what;
    const uint8_t* ring = h.work->HistoryRing;
    EXPECT_EQ(std::vector<uint8_t>(ring, ring + small.unpacked_size), h.output) << before.what;
    EXPECT_EQ(std::count(ring + small.unpacked_size, ring + decode::kHistoryRingSize, 0),
              decode::kHistoryRingSize - small.unpacked_size)
        << before.what;
  }
}

// Damaged sizes and data must end: a valid stream told to produce 2^31 - 1 bytes runs past its
// packed data and is stopped by the overrun guard, as is random data.
TEST(DecodeEntry, OverrunGuardStopsDecodingPastThePackedData) {
  std::vector<std::vector<uint8_t>> inputs = {Entry("compressed.rar", 0).packed,
                                              Entry("readme_154_normal.rar", 0).packed};
  std::mt19937 random(12345);
  for (int i = 0; i < 20; ++i) {
    std::vector<uint8_t> bytes(1 + random() % 3000);
    for (auto& b : bytes)
      b = static_cast<uint8_t>(random());
    inputs.push_back(bytes);
  }
  for (const auto& input : inputs) {
    DecodeHarness h;
    EXPECT_EQ(h.Decode(input, 0x7FFFFFFF), -1) << input.size();
    // The guard allows at most a buffer's worth of packed data past the end, and no token
    // produces more than 266 bytes per bit.
    EXPECT_LE(h.work->PackedConsumed, input.size() + 2 * decode::kInputBufferSize);
    EXPECT_LE(h.output.size(), 266u * 8 * (input.size() + 2 * decode::kInputBufferSize));
  }
}

}  // namespace
}  // namespace decode_test
