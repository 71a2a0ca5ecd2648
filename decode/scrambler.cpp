#include "decode/scrambler.h"

#include <bit>

#include "decode/scrambler_key.h"

namespace decode {
namespace {

using Wide = unsigned __int128;

static_assert(IsPositiveNormalSingle(kStepMultiplier) &&
                  IsPositiveNormalSingle(kOutputMultiplier) &&
                  IsPositiveNormalSingle(kOutputFactor),
              "the generator's multipliers are positive normal singles");
constexpr SingleFactor kStepFactor = FactorOfSingle(kStepMultiplier);
constexpr SingleFactor kOutputMultiplierFactor = FactorOfSingle(kOutputMultiplier);
constexpr SingleFactor kOutputFactorFactor = FactorOfSingle(kOutputFactor);

// The accumulator, kept at full 80-bit precision between calls.
ExtendedFraction g_accumulator;

// The usual step works on the accumulator in fixed point: 64 bits below the point
// (fraction_bits 64), a form that holds every fraction whose last bit is 2^-64 or above.
//
// Step product. P = bits x s, with s x 2^e the step multiplier, has d bits beyond 64; rounded
// to 64 bits it is kept x 2^(d + e - 64), kept = P / 2^d rounded. When d >= -e, the last bit of
// that is 2^-64 or above, so its fraction in fixed point is kept shifted left by d + e, the whole
// part falling off the top: the accumulator stays in fixed point.
//
// Kept shifted left by d + e is the rounded product R = kept x 2^d shifted right by -e, taken
// modulo 2^64: R's top bits are the whole part, and a kept part that rounded up to 2^64 leaves
// R = 2^(64 + d), which shifted right has no bit below 64 + d + e >= 64, so its fraction is 0
// as it should be. Away from a tie, R is P plus one half of 2^d with the bits below d cleared.
// When d > -e, that half is a multiple of 2^-e, so the sum shifts right as the two terms apart:
// (P >> -e) + (half >> -e), with the low d + e bits cleared. The shift of P does not wait for
// d, and the one serial step after the product's high half and its width is an add and a mask.
// A tie needs the bits of P below d - 1, among them the low -e bits, all zero; the usual step
// leaves every P with those bits all zero (a tie or not, about one step in 2000) to
// GeneralStep, and so the products with d = -e (an accumulator between about 1/181 and 1/90)
// and the smaller ones (from an accumulator below about 1/181).
//
// Output. Trunc(Frac(r x o x 2^f) x 2^k), with o x 2^f the output multiplier and 2^k the output
// factor, is the k bits just below the point of the rounded product r x o: bits 64 - f - k and
// up of P2 = r x o, as r has 64 bits below the point. Rounding clears the bits below d2 <= 24
// and may add 2^d2, which reaches the wanted bits only by a carry through bits 24 to
// 64 - f - k - 1, all ones (once in about 2^36 steps; GeneralStep takes those). The product is
// taken with o shifted left so that the wanted bits start at bit 64 of it, in the high half.
constexpr int32_t kFixedPoint = 64;
constexpr int kStepShift = -kStepFactor.exponent;
constexpr uint64_t kLeastFastHigh = uint64_t{1} << kStepShift;  // d > -e
constexpr uint64_t kTieBits = (uint64_t{1} << kStepShift) - 1;
constexpr int kOutputFactorBits = kOutputFactorFactor.exponent + kSingleStoredBits;
constexpr int kOutputShift = kFixedPoint - kOutputMultiplierFactor.exponent - kOutputFactorBits;
constexpr int kOutputLift = 64 - kOutputShift;
constexpr uint64_t kOutputMask = (uint64_t{1} << kOutputFactorBits) - 1;
constexpr int kMostDropped = 24;  // a 64-bit by 24-bit product has at most 88 bits
constexpr uint64_t kCarryPath =
    ((uint64_t{1} << kOutputShift) - 1) & ~((uint64_t{1} << kMostDropped) - 1);
constexpr uint64_t kLiftedOutputMultiplier = uint64_t{kOutputMultiplierFactor.significand}
                                             << kOutputLift;

static_assert(kStepShift >= 1 && kStepShift < kMostDropped,
              "the fast step needs a step multiplier between 1 and 2^22");
static_assert(kOutputFactorFactor.significand == kSingleHiddenBit && kOutputFactorBits >= 0 &&
                  kOutputFactorBits <= 31,
              "the output factor is a power of two from 1 to 2^31, so that it only moves the point "
              "and the truncated value fits");
static_assert(kOutputShift > kMostDropped && kOutputShift < 64,
              "the output bits lie above every dropped bit and within 64 bits of the product");
static_assert(kOutputLift + kSingleStoredBits + 1 <= 64,
              "the output multiplier's significand, shifted to put the wanted bits at bit 64, "
              "fits in 64 bits");

ScramblerStepResult GeneralStep(ExtendedFraction accumulator);

inline ScramblerStepResult Step(ExtendedFraction accumulator) {
  if (accumulator.fraction_bits == kFixedPoint) {
    const Wide product = static_cast<Wide>(accumulator.bits) * kStepFactor.significand;
    const auto high = static_cast<uint64_t>(product >> 64);
    const auto low = static_cast<uint64_t>(product);
    if (high >= kLeastFastHigh && (low & kTieBits) != 0) [[likely]] {
      // 2^(d - 1), one half of the last kept bit.
      const uint64_t half = uint64_t{1} << (std::bit_width(high) - 1);
      const uint64_t next = (static_cast<uint64_t>(product >> kStepShift) + (half >> kStepShift)) &
                            ~((half >> (kStepShift - 1)) - 1);
      const Wide product2 = static_cast<Wide>(next) * kLiftedOutputMultiplier;
      const auto low2 = static_cast<uint64_t>(product2);
      if ((~low2 & (kCarryPath << kOutputLift)) != 0) [[likely]] {
        const auto value = static_cast<uint64_t>(product2 >> 64) & kOutputMask;
        return {{next, kFixedPoint}, static_cast<int32_t>(value)};
      }
    }
  }
  return GeneralStep(accumulator);
}

// The accumulator in fixed point when its value allows, else as it is.
ExtendedFraction InFixedPointWherePossible(ExtendedFraction value) {
  if (value.bits == 0) return {0, kFixedPoint};
  if (value.fraction_bits <= kFixedPoint) {  // the value is below 1: bits < 2^fraction_bits
    return {value.bits << (kFixedPoint - value.fraction_bits), kFixedPoint};
  }
  const int32_t excess = value.fraction_bits - kFixedPoint;
  if (std::countr_zero(value.bits) >= excess) return {value.bits >> excess, kFixedPoint};
  return value;
}

// Any accumulator, with the exact operations one by one.
[[gnu::noinline]] ScramblerStepResult GeneralStep(ExtendedFraction accumulator) {
  const ExtendedFraction next = InFixedPointWherePossible(FracOfProduct(accumulator, kStepFactor));
  const ExtendedFraction output = FracOfProduct(next, kOutputMultiplierFactor);
  return {next, TruncOfProduct(output, kOutputFactorFactor)};
}

}  // namespace

void ScramblerSeed() {
  g_accumulator = FractionFromExtended(kSeededAccumulator);
}

int32_t ScramblerNext() {
  const ScramblerStepResult step = Step(g_accumulator);
  g_accumulator = step.accumulator;
  return step.value;
}

void ScramblerApply(uint8_t* buffer, int32_t count) {
  ScramblerState state{g_accumulator};
  ScramblerApplyFrom(state, buffer, count);
  g_accumulator = state.accumulator;
}

ScramblerState ScramblerStart() {
  return {FractionFromExtended(kSeededAccumulator)};
}

void ScramblerApplyFrom(ScramblerState& state, uint8_t* buffer, int32_t count) {
  ExtendedFraction accumulator = state.accumulator;
  for (int32_t k = 0; k < count; ++k) {
    const ScramblerStepResult step = Step(accumulator);
    buffer[k] = static_cast<uint8_t>(buffer[k] ^ static_cast<uint8_t>(step.value));
    accumulator = step.accumulator;
  }
  state.accumulator = accumulator;
}

void ScramblerSkip(ScramblerState& state, int64_t count) {
  ExtendedFraction accumulator = state.accumulator;
  for (int64_t k = 0; k < count; ++k)
    accumulator = Step(accumulator).accumulator;
  state.accumulator = accumulator;
}

std::array<uint8_t, kExtended80Bytes> ScramblerAccumulatorBytes() {
  return Extended80Bytes(FractionToExtended(g_accumulator));
}

ScramblerStepResult ScramblerStep(ExtendedFraction accumulator) {
  return Step(accumulator);
}

}  // namespace decode
