#include "decode/extended_fraction.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "decode/scrambler_key.h"

namespace {

using namespace decode;

constexpr uint64_t kTwo63 = uint64_t{1} << 63;

struct ProductCase {
  const char* what;
  ExtendedFraction value;
  float factor;
  ExtendedFraction rounded;
};

// Each product worked out by hand at 64 significant bits.
TEST(ExtendedFractionTest, ProductsRoundOnceToNearestTiesToEven) {
  const ProductCase cases[] = {
      // (2^63 + 1) / 2^64 x 3 = 1.5 + 1.5 ulp (ulp 2^-63): a tie, the even neighbour is 2 ulp.
      {"tie rounds up to even", {kTwo63 + 1, 64}, 3.0f, {0xC000000000000002, 63}},
      // 1.5 + 4.5 ulp: a tie, the even neighbour is 4 ulp.
      {"tie rounds down to even", {kTwo63 + 3, 64}, 3.0f, {0xC000000000000004, 63}},
      {"exact", {kTwo63 + 2, 64}, 3.0f, {0xC000000000000003, 63}},
      // x 5 = 2.5 + 1.25 ulp (ulp 2^-62) and 2.5 + 3.75 ulp.
      {"below half rounds down", {kTwo63 + 1, 64}, 5.0f, {0xA000000000000001, 62}},
      {"above half rounds up", {kTwo63 + 3, 64}, 5.0f, {0xA000000000000004, 62}},
      // A product that fits in 64 bits keeps every bit and drops nothing.
      {"narrow product", {1, 64}, 3.0f, {0xC00000, 86}},
      // 0xFFFFFA000023FFFF x 0x800003 = 2^87 - 1310723: the top 64 bits are all ones and the
      // 23 dropped ones are above half, so the product rounds up to exactly 2^64 x 2^-64 = 1.
      {"all ones round up to 1", {0xFFFFFA000023FFFF, 64}, 0x1.000006p+0f, {kTwo63, 63}},
      {"the same one binade lower", {0xFFFFFA000023FFFF, 65}, 0x1.000006p+0f, {kTwo63, 64}},
  };
  for (const ProductCase& c : cases) {
    EXPECT_EQ(RoundedProduct(c.value, FactorOfSingle(c.factor)), c.rounded) << c.what;
  }
}

TEST(ExtendedFractionTest, FracKeepsOnlyTheBitsBelowThePoint) {
  struct Case {
    ExtendedFraction value, frac;
  } const cases[] = {
      {{0xC000000000000002, 63}, {0x4000000000000002, 63}},  // 1.5 + 2^-62
      {{kTwo63, 63}, {0, 0}},                                // 1: nothing below the point
      {{kTwo63, 64}, {kTwo63, 64}},                          // 0.5 stays
      {{5, -3}, {0, 0}},                                     // 40
      {{0x1234, 200}, {0x1234, 200}},                        // far below 1
      {{0, 77}, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FracOf(c.value), c.frac) << c.value.bits << " / 2^" << c.value.fraction_bits;
  }
  // Frac of the carried product above: 1 has no fraction.
  EXPECT_EQ(FracOfProduct({0xFFFFFA000023FFFF, 64}, FactorOfSingle(0x1.000006p+0f)),
            (ExtendedFraction{0, 0}));
}

TEST(ExtendedFractionTest, TruncGivesTheIntegerIndefiniteOutsideTheRange) {
  struct Case {
    ExtendedFraction value;
    int32_t whole;
  } const cases[] = {
      {{0xA000000000000001, 62}, 2},
      {{kTwo63 - 1, 32}, INT32_MAX},  // 2^31 - 2^-32
      {{kTwo63, 32}, INT32_MIN},      // 2^31
      {{0xFFFF, -15}, 0x7FFF8000},
      {{0x10000, -15}, INT32_MIN},  // 2^31
      {{1, -40}, INT32_MIN},
      {{0, -100}, 0},
      {{1, 200}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncOf(c.value), c.whole) << c.value.bits << " / 2^" << c.value.fraction_bits;
  }
  EXPECT_EQ(TruncOfProduct({kTwo63, 64}, FactorOfSingle(65536.0f)), 32768);  // point moved only
  EXPECT_EQ(TruncOfProduct({kTwo63, 64}, FactorOfSingle(3.0f)), 1);
  EXPECT_EQ(TruncOfProduct({kTwo63, 64}, FactorOfSingle(0x1.0p+32f)), INT32_MIN);
}

TEST(ExtendedFractionTest, StoredFormRoundTrips) {
  EXPECT_EQ(FractionFromExtended(kSeededAccumulator),
            (ExtendedFraction{kSeededAccumulator.significand, 65}));
  EXPECT_EQ(FractionToExtended(FractionFromExtended(kSeededAccumulator)), kSeededAccumulator);
  // An unnormalized value is stored normalized: 2^-64.
  EXPECT_EQ(FractionToExtended({1, 64}), (Extended80{kTwo63, kExtendedExponentBias - 64}));
  EXPECT_EQ(FractionToExtended({}), Extended80{});
  EXPECT_EQ(FractionFromExtended(Extended80{}), ExtendedFraction{});
  EXPECT_EQ(FactorOfSingle(kStepMultiplier).significand, 0xB504F3u);
  EXPECT_EQ(FactorOfSingle(kStepMultiplier).exponent, 6 - 23);
}

}  // namespace
