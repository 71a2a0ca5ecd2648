#include "decode/x87/x87.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using namespace decode;

// Distance in units of the last place between two positive extended values of one binade.
int64_t UlpDistance(long double a, long double b) {
  uint64_t sa = 0, sb = 0;
  uint16_t ea = 0, eb = 0;
  std::memcpy(&sa, &a, 8);
  std::memcpy(&ea, reinterpret_cast<const char*>(&a) + 8, 2);
  std::memcpy(&sb, &b, 8);
  std::memcpy(&eb, reinterpret_cast<const char*>(&b) + 8, 2);
  if (ea != eb) return std::numeric_limits<int64_t>::max();
  return sa > sb ? static_cast<int64_t>(sa - sb) : static_cast<int64_t>(sb - sa);
}

TEST(X87Test, ExpOfLnComesBackWithinAFewUlps) {
  X87ControlScope scope;
  const long double three = X87FromInt(3);
  // 3^5 through Ln and Exp: a swapped FSUB/FSUBR gives a wildly different value.
  EXPECT_LE(UlpDistance(X87Exp(X87Mul(X87FromInt(5), X87Ln(three))), 243.0L), 8);
  EXPECT_EQ(X87Exp(0.0L), 1.0L);  // exactly
  EXPECT_EQ(X87Ln(1.0L), 0.0L);
  EXPECT_LE(UlpDistance(X87Exp(1.0L), 2.718281828459045235360287L), 4);
  EXPECT_LE(UlpDistance(X87Ln(X87FromInt(10)), 2.302585092994045684017991L), 4);
  EXPECT_LE(UlpDistance(X87Exp(X87FromInt(-2)), 0.1353352832366126918939995L), 4);
  // Powers of the kind the seeding takes: pi^11.
  const long double pi = X87FromSingle(0x1.921fb6p+1f);
  const long double pi11 = X87Exp(X87Mul(X87FromInt(11), X87Ln(pi)));
  EXPECT_LE(UlpDistance(pi11, std::pow(static_cast<long double>(0x1.921fb6p+1f), 11)), 64);
}

TEST(X87Test, ArithmeticIsTheUnitsRoundedOnce) {
  X87ControlScope scope;
  EXPECT_EQ(X87Div(1.0L, 3.0L), 1.0L / 3.0L);
  EXPECT_EQ(X87Div(X87FromInt(7), X87FromInt(2)), 3.5L);  // operand order
  EXPECT_EQ(X87Add(0.25L, 0.5L), 0.75L);
  EXPECT_EQ(X87Mul(X87FromSingle(1.5f), 4.0L), 6.0L);
  // 1 + 2^-63 survives at extended precision (it would not in double).
  const long double tiny = std::ldexp(1.0L, -63);
  EXPECT_NE(X87Add(1.0L, tiny), 1.0L);
}

TEST(X87Test, FracAndTruncRoundTowardZero) {
  X87ControlScope scope;
  EXPECT_EQ(X87Frac(2.75L), 0.75L);
  EXPECT_EQ(X87Frac(-2.75L), -0.75L);
  EXPECT_EQ(X87Frac(0.5L), 0.5L);  // not rounded to nearest first
  EXPECT_EQ(X87Frac(3.0L), 0.0L);
  EXPECT_EQ(X87Trunc(2.99L), 2);
  EXPECT_EQ(X87Trunc(-2.99L), -2);
  EXPECT_EQ(X87Trunc(2147483647.9L), 2147483647);
  EXPECT_EQ(X87Trunc(-2147483648.5L), INT32_MIN);
  EXPECT_EQ(X87Trunc(2147483648.0L), INT32_MIN);  // out of range: integer indefinite
  EXPECT_EQ(X87Trunc(1e30L), INT32_MIN);
  EXPECT_EQ(X87Trunc(std::numeric_limits<long double>::quiet_NaN()), INT32_MIN);
}

TEST(X87Test, ControlScopeRestoresTheCallersWord) {
  uint16_t before = 0, inside = 0, after = 0;
  asm volatile("fnstcw %0" : "=m"(before));
  {
    X87ControlScope scope;
    asm volatile("fnstcw %0" : "=m"(inside));
  }
  asm volatile("fnstcw %0" : "=m"(after));
  EXPECT_EQ(inside, kX87ExtendedNearest);
  EXPECT_EQ(after, before);
}

}  // namespace
