#pragma once
// The x87 unit's 80-bit extended arithmetic, on which the keystream scrambler is defined bit for
// bit; the reference against which tests and benchmarks hold the software form. Every operation
// runs on the unit itself (inline assembly), rounds once to the 64-bit significand, and keeps
// its result at full width: values are long double, which is the x87 extended format on x86.
// Callers set the control word first (X87ControlScope).

#include <cstdint>

#include "decode/extended80.h"

namespace decode {

static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "long double must be the x87 80-bit extended format");

// Control words: every exception masked, 64-bit significand, and the rounding mode.
inline constexpr uint16_t kX87ExtendedNearest = 0x037F;
inline constexpr uint16_t kX87ExtendedTowardZero = 0x0F7F;

// Sets extended precision and round-to-nearest for its lifetime; clears the exception flags and
// puts the caller's control word back at its end.
class X87ControlScope {
 public:
  X87ControlScope();
  ~X87ControlScope();
  X87ControlScope(const X87ControlScope&) = delete;
  X87ControlScope& operator=(const X87ControlScope&) = delete;

 private:
  uint16_t saved_;
};

long double X87FromBytes(const uint8_t bytes[10]);
void X87ToBytes(long double value, uint8_t bytes[10]);
long double X87FromExtended(Extended80 value);
Extended80 X87ToExtended(long double value);

long double X87Add(long double a, long double b);
long double X87Mul(long double a, long double b);
long double X87Div(long double a, long double b);
long double X87FromInt(int32_t value);
long double X87FromSingle(float value);

// ln 2 (the unit's constant) times log2(x), in one operation (FYL2X).
long double X87Ln(long double x);
// y = x * log2(e); n = y rounded to nearest; (2^(y - n) - 1 + 1) scaled by 2^n.
long double X87Exp(long double x);
// x minus x rounded toward zero (exact; keeps the sign of x).
long double X87Frac(long double x);
// x rounded toward zero; outside the 32-bit range (or NaN) the unit's "integer indefinite",
// -2147483648.
int32_t X87Trunc(long double x);

}  // namespace decode
