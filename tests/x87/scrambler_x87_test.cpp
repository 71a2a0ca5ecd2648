// The software scrambler held against the x87 unit, on which the keystream is defined: the
// seeding, single steps from many accumulators, the arithmetic's rare turns, and the keystream.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "decode/extended_fraction.h"
#include "decode/scrambler.h"
#include "decode/scrambler_key.h"
#include "decode/x87/scrambler_x87.h"
#include "decode/x87/x87.h"

namespace {

using namespace decode;

using Wide = unsigned __int128;

TEST(ScramblerX87Test, SeedingTheKeyOnTheUnitGivesThePinnedAccumulator) {
  EXPECT_EQ(X87ScramblerSeed(), kSeededAccumulator);
  ScramblerSeed();
  EXPECT_EQ(ScramblerAccumulatorBytes(), Extended80Bytes(X87ScramblerSeed()));
}

// The model written with the compiler's own extended arithmetic (x87 on x86-64, rounded to
// nearest): the scrambler must agree with it bit for bit.
TEST(ScramblerX87Test, AgreesWithTheArithmeticModelWrittenOut) {
  long double accumulator;
  {
    X87ControlScope scope;
    uint8_t bytes[10];
    for (int i = 0; i < 8; ++i) {
      bytes[i] = static_cast<uint8_t>(kSeedOffset.significand >> (8 * i));
    }
    bytes[8] = static_cast<uint8_t>(kSeedOffset.sign_exponent);
    bytes[9] = static_cast<uint8_t>(kSeedOffset.sign_exponent >> 8);
    accumulator = X87FromBytes(bytes);
    for (int i = 0; i < kScramblerKeyLength; ++i) {
      const long double p = static_cast<long double>(i) * X87Ln(kSeedRadix);
      accumulator +=
          static_cast<long double>(static_cast<uint8_t>(kScramblerKeyText[i])) / X87Exp(p);
    }
    accumulator -= std::trunc(accumulator);
  }
  std::array<uint8_t, 10> expected{};
  X87ToBytes(accumulator, expected.data());
  ScramblerSeed();
  ASSERT_EQ(ScramblerAccumulatorBytes(), expected);

  std::vector<uint8_t> stream(100000, 0);
  ScramblerApply(stream.data(), static_cast<int32_t>(stream.size()));
  for (std::size_t k = 0; k < stream.size(); ++k) {
    accumulator *= kStepMultiplier;
    accumulator -= std::trunc(accumulator);
    long double u = accumulator * kOutputMultiplier;
    u -= std::trunc(u);
    const auto value = static_cast<int32_t>(std::trunc(u * kOutputFactor));
    ASSERT_EQ(stream[k], static_cast<uint8_t>(value)) << "keystream byte " << k;
  }
}

TEST(ScramblerX87Test, KeystreamValuesAndAccumulatorMatchTheUnitOverFourMebibytes) {
  constexpr int32_t kChunk = 64 << 10;
  constexpr int kChunks = 64;
  ScramblerSeed();
  Extended80 reference = X87ScramblerSeed();
  // The first steps one by one: the whole 32-bit values, not only their low bytes.
  for (int k = 0; k < 1000; ++k) {
    const X87ScramblerStepResult step = X87ScramblerStep(reference);
    ASSERT_EQ(ScramblerNext(), step.value) << "step " << k;
    ASSERT_EQ(ScramblerAccumulatorBytes(), Extended80Bytes(step.accumulator)) << "step " << k;
    reference = step.accumulator;
  }
  std::vector<uint8_t> ours(kChunk), theirs(kChunk);
  for (int chunk = 0; chunk < kChunks; ++chunk) {
    std::fill(ours.begin(), ours.end(), 0);
    std::fill(theirs.begin(), theirs.end(), 0);
    ScramblerApply(ours.data(), kChunk);
    reference = X87ScramblerApply(reference, theirs.data(), kChunk);
    ASSERT_EQ(ours, theirs) << "chunk " << chunk;
    ASSERT_EQ(ScramblerAccumulatorBytes(), Extended80Bytes(reference)) << "chunk " << chunk;
  }
}

void ExpectStepMatchesTheUnit(ExtendedFraction accumulator) {
  const ScramblerStepResult ours = ScramblerStep(accumulator);
  const X87ScramblerStepResult theirs = X87ScramblerStep(FractionToExtended(accumulator));
  ASSERT_EQ(FractionToExtended(ours.accumulator), theirs.accumulator)
      << std::hex << accumulator.bits << " / 2^" << std::dec << accumulator.fraction_bits;
  ASSERT_EQ(ours.value, theirs.value)
      << std::hex << accumulator.bits << " / 2^" << std::dec << accumulator.fraction_bits;
}

// Accumulators of every size the generator meets and more: full 64-bit significands from just
// below 1 down to 2^-90, short ones (whose products fit in 64 bits and drop nothing), the
// 64-bits-below-the-point form the software keeps when it can (of any size, so that small ones
// leave its usual path), and zero; each followed for a few steps.
TEST(ScramblerX87Test, StepsMatchTheUnitFromManyAccumulators) {
  std::mt19937_64 random(11);
  ASSERT_NO_FATAL_FAILURE(ExpectStepMatchesTheUnit({}));
  ASSERT_NO_FATAL_FAILURE(ExpectStepMatchesTheUnit({0, 64}));
  for (int i = 0; i < 300000; ++i) {
    const int width = i % 3 == 0 ? 64 : 1 + static_cast<int>(random() % 64);
    const uint64_t bits = (random() >> (64 - width)) | (uint64_t{1} << (width - 1));
    const int32_t fraction_bits = i % 3 == 2 ? 64 : width + static_cast<int32_t>(random() % 90);
    ExtendedFraction accumulator{bits, fraction_bits};
    for (int step = 0; step < 4; ++step) {
      ASSERT_NO_FATAL_FAILURE(ExpectStepMatchesTheUnit(accumulator));
      accumulator = ScramblerStep(accumulator).accumulator;
    }
  }
}

// 0xB504F367F3BCD7F5 x the step multiplier's significand is 2^87 - 2502257: its top 64 bits are
// all ones and the dropped 23 bits lie above one half, so the product rounds up to a power of
// two; the accumulator at 2^-1 of it (about 0.7071) steps to exactly 64, whose fraction is 0.
TEST(ScramblerX87Test, StepsMatchTheUnitWhereTheStepProductRoundsUpToAPowerOfTwo) {
  constexpr uint64_t kBits = 0xB504F367F3BCD7F5;
  for (int32_t fraction_bits = 60; fraction_bits <= 75; ++fraction_bits) {
    ASSERT_NO_FATAL_FAILURE(ExpectStepMatchesTheUnit({kBits, fraction_bits}));
  }
  EXPECT_EQ(ScramblerStep({kBits, 64}).accumulator.bits, 0u);
}

// The usual step reads the keystream value straight off the output product, bits 60 and up,
// unless bits 24 to 59 are all ones, where rounding may carry into it. Accumulators that step
// to such a value r (r x OutputMultiplier with those bits all ones and chosen bits below),
// found by solving for r and then for the accumulator before it.
TEST(ScramblerX87Test, StepsMatchTheUnitWhereTheOutputProductMayCarryIntoTheValue) {
  const SingleFactor step = FactorOfSingle(kStepMultiplier);
  const SingleFactor output = FactorOfSingle(kOutputMultiplier);
  constexpr int kOutputShift = 60;  // 2^-16 of the fraction, for r with 64 bits below the point
  constexpr uint64_t kOnes = ((uint64_t{1} << kOutputShift) - 1) & ~((uint64_t{1} << 24) - 1);
  const int twos = std::countr_zero(output.significand);
  const uint64_t odd = output.significand >> twos;
  uint64_t inverse = odd;
  for (int i = 0; i < 6; ++i)
    inverse *= 2 - odd * inverse;
  // whole + r lies in [64, 90), so its last bit is 2^-57: r is a multiple of 2^7. (The products
  // of the accumulators below 1 with the multiplier lie closer together than that.)
  constexpr int kLastBit = 7;
  std::mt19937_64 random(60);
  int carried = 0;
  for (int i = 0; i < 20000; ++i) {
    const uint64_t below = (i % 4 == 0 ? uint64_t{1} << (17 + random() % 7) : random()) &
                           ((uint64_t{1} << 24) - 1) & ~((uint64_t{1} << (kLastBit + twos)) - 1);
    const uint64_t target = kOnes | below;  // r x o modulo 2^60
    const int solved = kOutputShift - kLastBit - twos;
    uint64_t r = ((target >> (kLastBit + twos)) * inverse) & ((uint64_t{1} << solved) - 1);
    r = (r | (random() << solved)) << kLastBit;
    const uint64_t whole = 64 + random() % 26;
    // The accumulator a with a x StepMultiplier rounding to whole + r / 2^64.
    const Wide scaled = ((Wide{whole} << 64) + r) << -step.exponent;
    bool found = false;
    for (uint64_t a = static_cast<uint64_t>(scaled / step.significand); !found && a != 0; ++a) {
      const X87ScramblerStepResult theirs = X87ScramblerStep(FractionToExtended({a, 64}));
      if (theirs.accumulator == FractionToExtended({r, 64})) {
        found = true;
        ASSERT_NO_FATAL_FAILURE(ExpectStepMatchesTheUnit({a, 64}));
        const Wide product = Wide{r} * output.significand;
        carried += static_cast<uint64_t>(theirs.value) !=
                   (static_cast<uint64_t>(product >> kOutputShift) & 0xFFFF);
      }
      if (a > scaled / step.significand + 2) break;
    }
    ASSERT_TRUE(found) << i;
  }
  EXPECT_GT(carried, 100);
}

long double OnTheUnit(ExtendedFraction value) {
  return X87FromExtended(FractionToExtended(value));
}

// Frac(value x factor) and Trunc(value x factor) against the unit's FMUL, Frac and FIST.
void ExpectProductMatchesTheUnit(ExtendedFraction value, float factor) {
  X87ControlScope scope;
  const long double product = X87Mul(OnTheUnit(value), X87FromSingle(factor));
  const SingleFactor f = FactorOfSingle(factor);
  ASSERT_EQ(FractionToExtended(FracOfProduct(value, f)), X87ToExtended(X87Frac(product)))
      << std::hex << value.bits << " / 2^" << std::dec << value.fraction_bits << " x "
      << std::hexfloat << factor;
  ASSERT_EQ(TruncOfProduct(value, f), X87Trunc(product))
      << std::hex << value.bits << " / 2^" << std::dec << value.fraction_bits << " x "
      << std::hexfloat << factor;
}

// A value whose product with the factor has the given dropped bits below its top 64 (a tie, one
// below or above it), found by solving for the value's low bits. Returns false when the factor
// leaves no such value (the dropped part is a multiple of its power of two).
bool WithDroppedBits(uint64_t& bits, uint32_t significand, uint64_t wanted_low) {
  const int dropped =
      static_cast<int>(std::bit_width(static_cast<uint64_t>((Wide{bits} * significand) >> 64)));
  if (dropped == 0) return false;
  const int twos = std::countr_zero(significand);
  if (twos >= dropped || wanted_low % (uint64_t{1} << twos) != 0) return false;
  const int solve = dropped - twos;  // bits of the value that decide the dropped part
  const uint64_t mask = (uint64_t{1} << solve) - 1;
  const uint64_t odd = significand >> twos;
  uint64_t inverse = odd;  // Newton's iteration for the inverse modulo 2^64
  for (int i = 0; i < 6; ++i)
    inverse *= 2 - odd * inverse;
  const uint64_t low = ((wanted_low >> twos) * inverse) & mask;
  const uint64_t candidate = (bits & ~mask) | low;
  if (candidate == 0) return false;
  const Wide product = Wide{candidate} * significand;
  if (static_cast<int>(std::bit_width(static_cast<uint64_t>(product >> 64))) != dropped) {
    return false;
  }
  bits = candidate;
  return true;
}

// The usual step rounds the step product with a shift of the product fixed in advance and one
// half of its last kept bit added, which is exact only away from a tie and when the product has
// more than 17 bits beyond 64 (d); other products go the general way. At every d from 16 to 24,
// and in fixed point: the least and the greatest accumulator with that d, and accumulators
// whose dropped bits are a tie, one either side of it, zero, all ones, or zero in the low 17
// bits only.
TEST(ScramblerX87Test, StepsMatchTheUnitAtTheEdgesOfTheUsualStep) {
  const SingleFactor step = FactorOfSingle(kStepMultiplier);
  std::mt19937_64 random(18);
  int ties = 0;
  for (int dropped = 16; dropped <= 24; ++dropped) {
    // The least accumulator whose product reaches 2^(64 + dropped - 1), and the one below it.
    const Wide least = ((Wide{1} << (64 + dropped - 1)) + step.significand - 1) / step.significand;
    if (least <= ~uint64_t{0}) {
      ASSERT_NO_FATAL_FAILURE(ExpectStepMatchesTheUnit({static_cast<uint64_t>(least), 64}));
      ASSERT_NO_FATAL_FAILURE(ExpectStepMatchesTheUnit({static_cast<uint64_t>(least) - 1, 64}));
    }
    const uint64_t half = uint64_t{1} << (dropped - 1);
    for (int i = 0; i < 400; ++i) {
      // An accumulator with this d, at random within its range.
      const auto low_end = static_cast<uint64_t>(least);
      const Wide high_end = ((Wide{1} << (64 + dropped)) / step.significand) - 1;
      const uint64_t span =
          static_cast<uint64_t>((high_end > ~uint64_t{0} ? Wide{~uint64_t{0}} : high_end) - least);
      for (const uint64_t low :
           {half, half - 1, half + 1, uint64_t{0}, 2 * half - 1, uint64_t{1} << 17,
            half + (uint64_t{1} << 16), half - (uint64_t{1} << 16), uint64_t{1} << 16}) {
        uint64_t bits = low_end + random() % (span + 1);
        if (!WithDroppedBits(bits, step.significand, low % (2 * half))) continue;
        ties += low == half;
        ASSERT_NO_FATAL_FAILURE(ExpectStepMatchesTheUnit({bits, 64})) << "dropped " << dropped;
      }
    }
  }
  ASSERT_NO_FATAL_FAILURE(ExpectStepMatchesTheUnit({~uint64_t{0}, 64}));
  EXPECT_GT(ties, 3000);
}

TEST(ScramblerX87Test, ProductsMatchTheUnitOnTiesCarriesAndRanges) {
  std::mt19937_64 random(87);
  std::uniform_real_distribution<float> exponent(-12.0f, 40.0f);
  int ties = 0, carries = 0;
  for (int i = 0; i < 100000; ++i) {
    const float factor = std::exp2(exponent(random));
    const SingleFactor f = FactorOfSingle(factor);
    uint64_t bits = random() | (uint64_t{1} << 63);
    // Fraction bits that put the product anywhere from far below 1 to beyond 2^31.
    const int32_t fraction_bits = 40 + static_cast<int32_t>(random() % 100);
    ASSERT_NO_FATAL_FAILURE(ExpectProductMatchesTheUnit({bits, fraction_bits}, factor));
    ASSERT_NO_FATAL_FAILURE(
        ExpectProductMatchesTheUnit({bits >> (random() % 64), fraction_bits}, factor));
    const auto dropped =
        static_cast<int>(std::bit_width(static_cast<uint64_t>((Wide{bits} * f.significand) >> 64)));
    const uint64_t half = uint64_t{1} << (dropped - 1);
    // Exactly half (a tie), just below and above it, nothing dropped, everything dropped.
    for (const uint64_t low : {half, half - 1, half + 1, uint64_t{0}, 2 * half - 1}) {
      uint64_t tie = bits;
      if (!WithDroppedBits(tie, f.significand, low)) continue;
      ties += low == half;
      ASSERT_NO_FATAL_FAILURE(ExpectProductMatchesTheUnit({tie, fraction_bits}, factor));
      ASSERT_NO_FATAL_FAILURE(ExpectProductMatchesTheUnit({tie, 64}, factor));
    }
  }
  // Products just below 2^(64 + 23) that round up to it: factor significands 2^23 < s < 2^24
  // with 2^87 mod s at most 2^22.
  for (uint32_t s = (1u << 23) + 1; carries < 2000;
       s += 1 + static_cast<uint32_t>(random() % 997)) {
    const Wide top = Wide{1} << 87;
    const uint64_t r = static_cast<uint64_t>(top % s);
    if (r == 0 || r > (uint64_t{1} << 22)) continue;
    const auto bits = static_cast<uint64_t>((top - r) / s);
    const float factor = std::ldexp(static_cast<float>(s), -23 + static_cast<int>(random() % 20));
    ASSERT_EQ(RoundedProduct({bits, 64}, FactorOfSingle(factor)).bits, uint64_t{1} << 63);
    for (const int32_t fraction_bits : {40, 63, 64, 70, 90, 100}) {
      ASSERT_NO_FATAL_FAILURE(ExpectProductMatchesTheUnit({bits, fraction_bits}, factor));
    }
    ++carries;
  }
  EXPECT_GT(ties, 10000);
}

}  // namespace
