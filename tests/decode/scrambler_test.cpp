#include "decode/scrambler.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "decode/scrambler_key.h"

namespace {

using namespace decode;

std::vector<uint8_t> Keystream(int32_t count) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(count), 0);
  ScramblerSeed();
  ScramblerApply(bytes.data(), count);
  return bytes;
}

// Pinned: a change here means every scrambled file made so far no longer reads.
constexpr std::array<uint8_t, 10> kSeededAccumulator = {0x00, 0x40, 0xec, 0x6c, 0xa8,
                                                        0x76, 0x46, 0xef, 0xfd, 0x3f};
constexpr std::array<uint8_t, 64> kFirstKeystreamBytes = {
    0xec, 0x4b, 0xb5, 0x79, 0xbb, 0x8a, 0xfb, 0x64, 0x1f, 0xc5, 0x1b, 0xa9, 0xb1, 0x5f, 0x22, 0x1d,
    0x1f, 0x5a, 0xc1, 0x3f, 0x5f, 0xc9, 0x28, 0xa9, 0x8b, 0x36, 0xd8, 0x43, 0x6f, 0x96, 0x0a, 0x0b,
    0x62, 0xb0, 0x3d, 0x35, 0x8b, 0x17, 0x64, 0xf8, 0x34, 0x70, 0xb6, 0x75, 0x94, 0x1b, 0xb1, 0x24,
    0x59, 0xa8, 0x73, 0xaa, 0x31, 0x50, 0x1e, 0x7b, 0x0a, 0x55, 0x02, 0xd6, 0xed, 0x6d, 0x34, 0x10,
};

// Made with the x87 form of the generator (decode/x87/).
constexpr uint64_t kSixteenMebibyteDigest = 0x2D91BDD42B62F3B4;
constexpr std::array<uint8_t, 10> kAccumulatorAfterSixteenMebibytes = {
    0xa0, 0x04, 0x9b, 0xf5, 0x8a, 0x18, 0xcb, 0xb3, 0xfd, 0x3f};

TEST(ScramblerTest, GoldenVectors) {
  ScramblerSeed();
  EXPECT_EQ(ScramblerAccumulatorBytes(), kSeededAccumulator);
  const std::vector<uint8_t> stream = Keystream(64);
  EXPECT_EQ(stream, std::vector<uint8_t>(kFirstKeystreamBytes.begin(), kFirstKeystreamBytes.end()));
}

// The seeded accumulator is written down, not computed (decode/scrambler_key.h). Worked out
// again in double precision from the key, it must come out within double's rounding, so that a
// key changed without its seeded value shows here, on every machine.
TEST(ScramblerTest, SeededAccumulatorBelongsToTheKey) {
  const double offset =
      std::ldexp(static_cast<double>(kSeedOffset.significand),
                 (kSeedOffset.sign_exponent & kExtendedExponentMask) - kExtendedExponentBias - 63);
  double sum = offset;
  for (int i = 0; i < kScramblerKeyLength; ++i) {
    sum += static_cast<uint8_t>(kScramblerKeyText[i]) / std::pow(double{kSeedRadix}, i);
  }
  const double seeded = sum - std::trunc(sum);
  const double pinned =
      std::ldexp(static_cast<double>(decode::kSeededAccumulator.significand),
                 (decode::kSeededAccumulator.sign_exponent & kExtendedExponentMask) -
                     kExtendedExponentBias - 63);
  EXPECT_NEAR(pinned, seeded, 1e-9);
}

// Far past the golden bytes: the first 16 MiB of keystream, as the x87 unit makes them, reduced
// to one FNV-1a digest. Rare turns of the arithmetic (a tie, a product that rounds up to a
// whole number, a tiny accumulator) happen somewhere in here.
TEST(ScramblerTest, SixteenMebibytesOfKeystreamArePinned) {
  constexpr int32_t kLength = 16 << 20;
  constexpr uint64_t kFnvOffset = 0xCBF29CE484222325;
  constexpr uint64_t kFnvPrime = 0x100000001B3;
  const std::vector<uint8_t> stream = Keystream(kLength);
  uint64_t digest = kFnvOffset;
  for (const uint8_t byte : stream)
    digest = (digest ^ byte) * kFnvPrime;
  EXPECT_EQ(digest, kSixteenMebibyteDigest);
  EXPECT_EQ(ScramblerAccumulatorBytes(), kAccumulatorAfterSixteenMebibytes);
}

TEST(ScramblerTest, ApplyingTwiceRestoresAndTheKeystreamIgnoresTheContents) {
  std::vector<uint8_t> data(5000);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<uint8_t>(i * 7 + 3);
  std::vector<uint8_t> scrambled = data;
  ScramblerSeed();
  ScramblerApply(scrambled.data(), static_cast<int32_t>(scrambled.size()));
  EXPECT_NE(scrambled, data);
  const std::vector<uint8_t> key = Keystream(5000);
  for (std::size_t i = 0; i < data.size(); ++i) {
    ASSERT_EQ(scrambled[i], data[i] ^ key[i]) << i;
  }
  ScramblerSeed();
  ScramblerApply(scrambled.data(), static_cast<int32_t>(scrambled.size()));
  EXPECT_EQ(scrambled, data);
}

TEST(ScramblerTest, ApplyInPiecesContinuesTheStreamAndCountZeroConsumesNothing) {
  const std::vector<uint8_t> whole = Keystream(300);
  std::vector<uint8_t> pieces(300, 0);
  ScramblerSeed();
  ScramblerApply(pieces.data(), 0);
  ScramblerApply(pieces.data(), -5);
  ScramblerApply(pieces.data(), 100);
  ScramblerApply(pieces.data() + 100, 200);
  EXPECT_EQ(pieces, whole);
  // A shorter file shares the prefix.
  const std::vector<uint8_t> shorter = Keystream(17);
  EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), whole.begin()));
}

TEST(ScramblerTest, AStateOfItsOwnGivesTheSameStreamAndResumesFromACopy) {
  const std::vector<uint8_t> whole = Keystream(3000);
  std::vector<uint8_t> bytes(3000, 0);
  ScramblerState state = ScramblerStart();
  ScramblerApplyFrom(state, bytes.data(), 1000);
  const ScramblerState at_1000 = state;
  // The process-wide accumulator in between leaves the state alone.
  ScramblerSeed();
  ScramblerNext();
  ScramblerSkip(state, 1500);
  ScramblerApplyFrom(state, bytes.data() + 2500, 500);
  ScramblerState again = at_1000;
  ScramblerApplyFrom(again, bytes.data() + 1000, 1500);
  EXPECT_EQ(bytes, whole);
}

TEST(ScramblerTest, KeystreamDoesNotCollapseOverAMegabyte) {
  // Constants that let the accumulator die (reach 0) or fall into a short cycle would show as
  // a long run of one byte or a missing byte value.
  const std::vector<uint8_t> stream = Keystream(1 << 20);
  std::array<int, 256> counts{};
  int run = 0, longest = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    ++counts[stream[i]];
    run = (i > 0 && stream[i] == stream[i - 1]) ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  for (int value = 0; value < 256; ++value) {
    EXPECT_GT(counts[value], (1 << 20) / 256 / 2) << "byte value " << value;
  }
  EXPECT_LT(longest, 8);
}

}  // namespace
