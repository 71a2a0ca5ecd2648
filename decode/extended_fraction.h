#pragma once
// The few 80-bit extended operations of the keystream generator, done exactly in 64- and 128-bit
// integers, so that every machine gets the x87 unit's very bits: the product of a non-negative
// extended value and a single, rounded once to a 64-bit significand (to nearest, ties to even),
// and the fraction or the truncated integer of that product.
//
// A value is held as an integer over a power of two, bits x 2^-fraction_bits. Unlike the stored
// 80-bit form, bits need not have its top bit set: a value has many such forms, all equal, and
// the generator spends no shift on normalizing (the rounding below looks at the product's actual
// width, not at a significand position).
//
// Domain: non-negative values inside the normal extended range (no overflow to infinity, no
// result below 2^-16382). The generator's values lie between 2^-64 and 2^16, or are 0.

#include <bit>
#include <cstdint>

#include "decode/extended80.h"

#if !defined(__SIZEOF_INT128__)
#error "the scrambler's exact arithmetic needs unsigned __int128 (GCC or Clang, 64-bit target)"
#endif

namespace decode {

struct ExtendedFraction {
  uint64_t bits = 0;
  int32_t fraction_bits = 0;

  friend constexpr bool operator==(const ExtendedFraction&, const ExtendedFraction&) = default;
};

// A positive normal single as significand x 2^exponent; the significand with its hidden bit.
struct SingleFactor {
  uint32_t significand = 0;
  int32_t exponent = 0;
};

inline constexpr int kSingleStoredBits = 23;
inline constexpr uint32_t kSingleHiddenBit = uint32_t{1} << kSingleStoredBits;
inline constexpr int kSingleExponentBias = 127;
inline constexpr uint32_t kSingleExponentAllOnes = 0xFF;  // infinities and NaNs
inline constexpr int kExtendedSignificandBits = 64;

constexpr bool IsPositiveNormalSingle(float value) {
  const auto raw = std::bit_cast<uint32_t>(value);
  const uint32_t biased = raw >> kSingleStoredBits;  // the sign bit lands above the exponent
  return biased != 0 && biased < kSingleExponentAllOnes;
}

// REQUIRES: IsPositiveNormalSingle(value).
constexpr SingleFactor FactorOfSingle(float value) {
  const auto raw = std::bit_cast<uint32_t>(value);
  return {(raw & (kSingleHiddenBit - 1)) | kSingleHiddenBit,
          static_cast<int32_t>(raw >> kSingleStoredBits) - kSingleExponentBias - kSingleStoredBits};
}

// The value of a non-negative extended value in its stored form (a denormal reads with the
// smallest exponent, as the unit reads it).
constexpr ExtendedFraction FractionFromExtended(Extended80 value) {
  if (value.significand == 0) return {};
  const int biased = value.sign_exponent & kExtendedExponentMask;
  const int exponent = (biased == 0 ? 1 : biased) - kExtendedExponentBias;
  return {value.significand, kExtendedSignificandBits - 1 - exponent};
}

// The stored form of a value, normalized as the unit stores it.
constexpr Extended80 FractionToExtended(ExtendedFraction value) {
  if (value.bits == 0) return {};
  const int shift = std::countl_zero(value.bits);
  const int exponent = kExtendedSignificandBits - 1 - value.fraction_bits - shift;
  return {value.bits << shift, static_cast<uint16_t>(exponent + kExtendedExponentBias)};
}

// value x factor, rounded once to 64 significant bits, to nearest, ties to even. The result's
// bits hold at most 64 significant bits; a product that rounds up to 2^64 becomes 2^63 with one
// fraction bit fewer.
constexpr ExtendedFraction RoundedProduct(ExtendedFraction value, SingleFactor factor) {
  using Wide = unsigned __int128;
  constexpr uint64_t kHalf = uint64_t{1} << 63;
  const Wide product = static_cast<Wide>(value.bits) * factor.significand;  // below 2^88
  const auto high = static_cast<uint64_t>(product >> 64);
  const auto low = static_cast<uint64_t>(product);
  // How many low bits do not fit in 64: 0 when the product fits, at most 24. (The width of
  // 2 x high + 1, less one, needs no test for zero.)
  const int dropped = std::bit_width((high << 1) | 1) - 1;
  // Shifts in two steps where the count may be 64, which a single shift does not do.
  uint64_t kept = (low >> dropped) | ((high << 1) << (63 - dropped));
  const uint64_t rest = (low << 1) << (63 - dropped);  // the dropped bits, at the top
  // Above one half, or exactly one half with an odd kept part (the or-ed 1 only decides a tie).
  const bool up = (rest | (kept & 1)) > kHalf;
  kept += up;
  // All ones rounded up to 2^64: that is 2^63 with one fraction bit fewer.
  const bool carried = up && kept == 0;
  kept |= static_cast<uint64_t>(carried) << 63;
  return {kept, value.fraction_bits - factor.exponent - dropped - carried};
}

// value minus value rounded toward zero (exact). Zero comes back as {0, 0}, so that a generator
// stuck at zero does not count fraction bits without end.
constexpr ExtendedFraction FracOf(ExtendedFraction value) {
  const int32_t below_point = value.fraction_bits < 0 ? 0 : value.fraction_bits;
  const uint64_t mask = ~(~uint64_t{0} << (below_point & (kExtendedSignificandBits - 1))) |
                        (below_point >= kExtendedSignificandBits ? ~uint64_t{0} : 0);
  const uint64_t bits = value.bits & mask;
  return {bits, bits == 0 ? 0 : value.fraction_bits};
}

// Frac(value x factor), the product rounded once.
constexpr ExtendedFraction FracOfProduct(ExtendedFraction value, SingleFactor factor) {
  return FracOf(RoundedProduct(value, factor));
}

// The x87 unit's answer for a whole number outside the 32-bit range: the "integer indefinite".
inline constexpr int32_t kIntegerIndefinite = INT32_MIN;

// value rounded toward zero to a 32-bit signed integer; kIntegerIndefinite when outside.
constexpr int32_t TruncOf(ExtendedFraction value) {
  uint64_t whole = 0;
  if (value.fraction_bits >= kExtendedSignificandBits || value.bits == 0) {
    whole = 0;
  } else if (value.fraction_bits >= 0) {
    whole = value.bits >> value.fraction_bits;
  } else {
    const int32_t up = -value.fraction_bits;
    if (up >= 32 || value.bits > (uint64_t{INT32_MAX} >> up)) return kIntegerIndefinite;
    whole = value.bits << up;
  }
  return whole > uint64_t{INT32_MAX} ? kIntegerIndefinite : static_cast<int32_t>(whole);
}

// Trunc(value x factor), the product rounded once. A power-of-two factor only moves the point.
constexpr int32_t TruncOfProduct(ExtendedFraction value, SingleFactor factor) {
  if (factor.significand == kSingleHiddenBit) {
    return TruncOf({value.bits, value.fraction_bits - factor.exponent - kSingleStoredBits});
  }
  return TruncOf(RoundedProduct(value, factor));
}

}  // namespace decode
