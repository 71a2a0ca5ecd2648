// The bit reader: peeking across byte boundaries, refills that keep InBit, sliding refills that
// ask for the consumed count and leave undelivered bytes alone; and the decoder's output side:
// match copying and hand-over.

#include <gtest/gtest.h>

#include <numeric>

#include "decode/bit_input.h"
#include "decode/decoder_state.h"
#include "decode_harness.h"

namespace decode_test {
namespace {

struct Feed {
  std::vector<uint8_t> bytes;
  std::vector<int32_t> asked;
  std::vector<std::vector<uint8_t>> written;
};

int32_t FeedRead(void* c, uint8_t* buffer, int32_t count) {
  auto& f = *static_cast<Feed*>(c);
  f.asked.push_back(count);
  const size_t n = std::min<size_t>(count, f.bytes.size());
  std::copy_n(f.bytes.begin(), n, buffer);
  f.bytes.erase(f.bytes.begin(), f.bytes.begin() + n);
  return static_cast<int32_t>(n);
}

int32_t FeedWrite(void* c, const uint8_t* buffer, int32_t count) {
  static_cast<Feed*>(c)->written.emplace_back(buffer, buffer + count);
  return count;
}

TEST(BitInput, PeekAndSkipWalkTheBitsMostSignificantFirst) {
  DecodeHarness h;
  Feed f;
  f.bytes = {0b10110011, 0b01010101, 0b11110000, 0x00};
  decode::ResetDecoderState(*h.work, 0);
  decode::Decoder d = decode::OpenDecoder(*h.work, FeedRead, FeedWrite, &f);
  d.BitPos = 0;
  ASSERT_EQ(decode::RefillInput(d, true), 0);
  EXPECT_EQ(f.asked, std::vector<int32_t>{8192});
  EXPECT_EQ(decode::PeekBits(d), 0b1011001101010101u);
  decode::SkipBits(d, 3);
  EXPECT_EQ(decode::PeekBits(d), 0b1001101010101111u);
  decode::SkipBits(d, 16);
  EXPECT_EQ(decode::InPos(d), 2u);
  EXPECT_EQ(decode::InBit(d), 3u);
  EXPECT_EQ(decode::PeekBits(d), 0b1000000000000000u);
}

// A sliding refill with InBit 5 moves the unconsumed tail to the front, asks for exactly the
// consumed count, and leaves the next bit at offset 5 of the byte now at position 0. Bytes the
// read function does not deliver keep their old contents.
TEST(BitInput, SlidingRefillKeepsInBitAndUndeliveredBytes) {
  DecodeHarness h;
  Feed f;
  f.bytes.resize(8192);
  std::iota(f.bytes.begin(), f.bytes.end(), 0);  // byte i holds i & 0xFF
  decode::ResetDecoderState(*h.work, 0);
  decode::Decoder d = decode::OpenDecoder(*h.work, FeedRead, FeedWrite, &f);
  d.BitPos = 0;
  ASSERT_EQ(decode::RefillInput(d, true), 0);
  const uint32_t in_pos = 8185;
  d.BitPos = in_pos * 8 + 5;
  const uint32_t expected_peek = decode::PeekBits(d);
  f.bytes = {0xEE, 0xEE};  // only 2 of the 8185 bytes asked for arrive
  ASSERT_EQ(decode::RefillInput(d, false), 0);
  EXPECT_EQ(f.asked.back(), static_cast<int32_t>(in_pos));
  EXPECT_EQ(decode::InPos(d), 0u);
  EXPECT_EQ(decode::InBit(d), 5u);
  EXPECT_EQ(decode::PeekBits(d), expected_peek);
  EXPECT_EQ(h.work->InputBuffer[8192 - in_pos], 0xEE);
  EXPECT_EQ(h.work->InputBuffer[8192 - in_pos + 1], 0xEE);
  EXPECT_EQ(h.work->InputBuffer[8192 - in_pos + 2], (8192 - in_pos + 2) & 0xFF);  // old byte
  EXPECT_EQ(d.PackedConsumed, in_pos);
  EXPECT_EQ(d.PackedDelivered, 8192u + 2u);
}

TEST(BitInput, ReadFailureStillResetsInPos) {
  DecodeHarness h;
  Feed f;
  decode::Decoder d = decode::OpenDecoder(
      *h.work, [](void*, uint8_t*, int32_t) { return -1; }, FeedWrite, &f);
  d.BitPos = 8182 * 8 + 2;
  EXPECT_EQ(decode::RefillInput(d, false), -1);
  EXPECT_EQ(d.BitPos, 2u);
}

TEST(DecoderOutput, CopyMatchRepeatsShortDistancesAndWrapsTheRing) {
  DecodeHarness h;
  Feed f;
  decode::ResetDecoderState(*h.work, 0);
  decode::Decoder d = decode::OpenDecoder(*h.work, FeedRead, FeedWrite, &f);
  uint8_t* ring = h.work->HistoryRing;
  d.BytesRemaining = 100;
  // Distance 1, length 5: the last byte five times.
  d.OutPos = 10;
  ring[9] = 'q';
  decode::CopyMatch(d, 1, 5);
  EXPECT_EQ(std::string(ring + 9, ring + 15), "qqqqqq");
  EXPECT_EQ(d.OutPos, 15u);
  EXPECT_EQ(d.BytesRemaining, 95);
  // Distance 3 over a long length: a repeating pattern, copied in order.
  decode::CopyMatch(d, 3, 12);
  EXPECT_EQ(std::string(ring + 12, ring + 27), "qqqqqqqqqqqqqqq");
  ring[27] = 'a', ring[28] = 'b', ring[29] = 'c';
  d.OutPos = 30;
  decode::CopyMatch(d, 3, 9);
  EXPECT_EQ(std::string(ring + 27, ring + 39), "abcabcabcabc");
  // Distance 0 leaves bytes as they are but still advances.
  std::copy_n("wxyz", 4, ring + 39);
  decode::CopyMatch(d, 0, 4);
  EXPECT_EQ(d.OutPos, 43u);
  EXPECT_EQ(std::string(ring + 39, ring + 43), "wxyz");
  // Across the ring's end, reading from before position 0.
  ring[1] = 'x';
  ring[65534] = 'y';
  d.OutPos = 65535;
  decode::CopyMatch(d, 2, 4);  // copies 65533, 65534, 65535(new), 0(new)
  EXPECT_EQ(ring[65535], ring[65533]);
  EXPECT_EQ(ring[0], 'y');
  EXPECT_EQ(ring[1], ring[65535]);
  EXPECT_EQ(ring[2], 'y');
  EXPECT_EQ(d.OutPos, 3u);
}

TEST(DecoderOutput, FlushHandsOverNewBytesInOneOrTwoPieces) {
  DecodeHarness h;
  Feed f;
  decode::ResetDecoderState(*h.work, 0);
  decode::Decoder d = decode::OpenDecoder(*h.work, FeedRead, FeedWrite, &f);
  h.work->State.FlushPos = 100;
  d.OutPos = 100;
  ASSERT_EQ(decode::FlushOutput(d), 0);  // nothing new: one call with count 0
  ASSERT_EQ(f.written.size(), 1u);
  EXPECT_TRUE(f.written[0].empty());
  d.OutPos = 0;  // wrapped exactly at the end
  ASSERT_EQ(decode::FlushOutput(d), 0);
  ASSERT_EQ(f.written.size(), 3u);
  EXPECT_EQ(f.written[1].size(), 65536u - 100u);
  EXPECT_TRUE(f.written[2].empty());
  EXPECT_EQ(h.work->State.FlushPos, 0u);
}

}  // namespace
}  // namespace decode_test
