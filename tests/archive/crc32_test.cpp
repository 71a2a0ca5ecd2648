// The file checksum: standard CRC-32 values, and the same register whatever the split of the
// bytes into calls and wherever they lie in memory (long runs go in blocks of two 512-byte lanes,
// the rest sixteen bytes at a time, the tail one by one).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/crc32.h"

namespace archive {
namespace {

uint32_t Crc(const std::string& text) {
  return ~Crc32Update(kCrc32Start, reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<int32_t>(text.size()));
}

// The same bit-by-bit definition, with no table at all.
uint32_t BitwiseCrc(const std::vector<uint8_t>& bytes) {
  uint32_t reg = kCrc32Start;
  for (uint8_t b : bytes) {
    reg ^= b;
    for (int bit = 0; bit < 8; ++bit)
      reg = (reg & 1) ? (reg >> 1) ^ kCrc32Polynomial : reg >> 1;
  }
  return ~reg;
}

TEST(Crc32Update, KnownValues) {
  EXPECT_EQ(Crc(""), 0x00000000u);
  EXPECT_EQ(Crc("a"), 0xE8B7BE43u);
  EXPECT_EQ(Crc("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(Crc("rar15 oracle payload\n"), 0xC945A8B6u);  // the fixtures' stored checksum
}

TEST(Crc32Update, AnySplitAndLengthGivesTheBitwiseResult) {
  std::vector<uint8_t> bytes(1000);
  uint32_t x = 12345;
  for (uint8_t& b : bytes)
    b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 999, 1000}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(length));
    uint32_t whole = ~Crc32Update(kCrc32Start, part.data(), static_cast<int32_t>(length));
    EXPECT_EQ(whole, BitwiseCrc(part)) << length;
    for (size_t split : {size_t{1}, size_t{3}, length / 2}) {
      if (split > length) continue;
      uint32_t reg = Crc32Update(kCrc32Start, part.data(), static_cast<int32_t>(split));
      reg = Crc32Update(reg, part.data() + split, static_cast<int32_t>(length - split));
      EXPECT_EQ(~reg, whole) << length << " split at " << split;
    }
  }
}

// Where the two-lane blocks, the sixteen-byte steps and the byte tail meet, at addresses of every
// alignment a load can meet, in one call and split in two.
TEST(Crc32Update, LongRunsGiveTheBitwiseResultAtAnyAlignmentAndSplit) {
  struct Case {
    size_t offset;  // from a 16-byte aligned start
    size_t length;
    size_t split;  // where the second call starts; 0: the first call gets no bytes
  };
  const Case cases[] = {
      {0, 1023, 0},      {0, 1024, 0},  {1, 1025, 0},       {3, 1039, 0},    {0, 1040, 0},
      {5, 2048, 0},      {6, 2063, 0},  {7, 3077, 0},       {0, 32512, 0},   {9, 32512, 0},
      {15, 32512, 0},    {2, 70001, 0}, {0, 4096, 512},     {4, 4096, 1024}, {11, 4096, 1023},
      {8, 32512, 16255}, {1, 70001, 7}, {12, 70001, 65536},
  };
  constexpr size_t kLongest = 70001 + 16;
  alignas(16) static uint8_t bytes[kLongest];
  uint32_t x = 987654321;
  for (uint8_t& b : bytes)
    b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  for (const Case& c : cases) {
    const uint8_t* start = bytes + c.offset;
    const std::vector<uint8_t> part(start, start + c.length);
    uint32_t reg = Crc32Update(kCrc32Start, start, static_cast<int32_t>(c.split));
    reg = Crc32Update(reg, start + c.split, static_cast<int32_t>(c.length - c.split));
    EXPECT_EQ(~reg, BitwiseCrc(part))
        << "offset " << c.offset << " length " << c.length << " split at " << c.split;
  }
}

}  // namespace
}  // namespace archive
