#include "decode/x87/scrambler_x87.h"

#include "decode/scrambler_key.h"
#include "decode/x87/x87.h"

namespace decode {
namespace {

// Frac of the non-negative value in st(0), without switching the rounding mode: r = st(0)
// rounded to nearest, minus 1 when that went up; then x - r, which is exact. For x >= 0 this is
// x minus x rounded toward zero, as the model asks. Leaves the fraction in st(0), the whole
// part in st(1).
#define QV_FRAC_OF_NONNEGATIVE_ST0                                    \
  "fld %%st(0)\n\t"            /* x, x                             */ \
  "frndint\n\t"                /* r, x                             */ \
  "fld1\n\t"                   /* 1, r, x                          */ \
  "fsubr %%st(1), %%st\n\t"    /* r - 1, r, x                      */ \
  "fxch %%st(1)\n\t"           /* r, r - 1, x                      */ \
  "fcomi %%st(2), %%st\n\t"    /* r above x?                       */ \
  "fcmovnbe %%st(1), %%st\n\t" /* t = r - 1 when it was, else r    */ \
  "fstp %%st(1)\n\t"           /* t, x                             */ \
  "fxch %%st(1)\n\t"           /* x, t                             */ \
  "fsub %%st(1), %%st\n\t"     /* x - t, t                         */

// One generator step, in one block so that the accumulator stays on the unit between the
// products. REQUIRES: X87ControlScope active (round to nearest) and accumulator >= 0, which the
// positive constants guarantee; with no negative value in play, rounding toward zero is
// rounding down and needs no change of the control word.
inline int32_t Step(long double& accumulator) {
  int32_t result;
  asm("fldt %0\n\t"
      "fmuls %2\n\t"              // a * StepMultiplier
      QV_FRAC_OF_NONNEGATIVE_ST0  // a = Frac(a * StepMultiplier), t
      "fstp %%st(1)\n\t"
      "fld %%st(0)\n\t"
      "fstpt %0\n\t"              // stored back at 80-bit width
      "fmuls %3\n\t"              // a * OutputMultiplier
      QV_FRAC_OF_NONNEGATIVE_ST0  // u = Frac(a * OutputMultiplier), t
      "fstp %%st(1)\n\t"
      "fmuls %4\n\t"              // v = u * OutputFactor
      QV_FRAC_OF_NONNEGATIVE_ST0  // v - Trunc(v), Trunc(v)
      "fstp %%st(0)\n\t"
      "fistpl %1"  // Trunc(v), a whole number: stored exactly, or 0x80000000
                   // when outside the 32-bit range
      : "+m"(accumulator), "=m"(result)
      : "m"(kStepMultiplier), "m"(kOutputMultiplier), "m"(kOutputFactor)
      : "st", "st(1)", "st(2)", "cc");
  return result;
}
#undef QV_FRAC_OF_NONNEGATIVE_ST0

}  // namespace

Extended80 X87ScramblerSeed() {
  X87ControlScope scope;
  long double accumulator = X87FromExtended(kSeedOffset);
  for (int i = 0; kScramblerKeyText[i] != '\0'; ++i) {
    const auto c = static_cast<uint8_t>(kScramblerKeyText[i]);
    // The logarithm is taken afresh for every character, as the stored files were made.
    const long double p = X87Mul(X87FromInt(i), X87Ln(X87FromSingle(kSeedRadix)));
    const long double w = X87Exp(p);
    accumulator = X87Add(accumulator, X87Div(X87FromInt(c), w));
  }
  return X87ToExtended(X87Frac(accumulator));
}

X87ScramblerStepResult X87ScramblerStep(Extended80 accumulator) {
  X87ControlScope scope;
  long double value = X87FromExtended(accumulator);
  const int32_t result = Step(value);
  return {X87ToExtended(value), result};
}

Extended80 X87ScramblerApply(Extended80 accumulator, uint8_t* buffer, int32_t count) {
  if (count <= 0) return accumulator;
  X87ControlScope scope;
  long double value = X87FromExtended(accumulator);
  for (int32_t k = 0; k < count; ++k) {
    buffer[k] = static_cast<uint8_t>(buffer[k] ^ static_cast<uint8_t>(Step(value)));
  }
  return X87ToExtended(value);
}

}  // namespace decode
