#include "decode/x87/x87.h"

#include <array>
#include <cstring>

namespace decode {

// Each operation loads its operands from memory (FLD TBYTE/DWORD), computes on the register
// stack and stores the result back at 80-bit width (FSTP TBYTE), leaving the stack as it found
// it. Only register-destination st(0) forms of FSUB are used: the GNU assembler's AT&T syntax
// swaps FSUB and FSUBR when the destination is another register.

X87ControlScope::X87ControlScope() {
  asm volatile("fnstcw %0" : "=m"(saved_));
  asm volatile("fldcw %0" : : "m"(kX87ExtendedNearest));
}

X87ControlScope::~X87ControlScope() {
  asm volatile("fnclex\n\tfldcw %0" : : "m"(saved_));
}

long double X87FromBytes(const uint8_t bytes[10]) {
  long double value = 0;
  std::memcpy(&value, bytes, 10);
  return value;
}

void X87ToBytes(long double value, uint8_t bytes[10]) {
  std::memcpy(bytes, &value, 10);
}

long double X87FromExtended(Extended80 value) {
  const std::array<uint8_t, kExtended80Bytes> bytes = Extended80Bytes(value);
  return X87FromBytes(bytes.data());
}

Extended80 X87ToExtended(long double value) {
  std::array<uint8_t, kExtended80Bytes> bytes{};
  X87ToBytes(value, bytes.data());
  return Extended80FromBytes(bytes);
}

long double X87Add(long double a, long double b) {
  long double r;
  asm("fldt %1\n\t"
      "fldt %2\n\t"
      "faddp\n\t"
      "fstpt %0"
      : "=m"(r)
      : "m"(a), "m"(b)
      : "st", "st(1)");
  return r;
}

long double X87Mul(long double a, long double b) {
  long double r;
  asm("fldt %1\n\t"
      "fldt %2\n\t"
      "fmulp\n\t"
      "fstpt %0"
      : "=m"(r)
      : "m"(a), "m"(b)
      : "st", "st(1)");
  return r;
}

long double X87Div(long double a, long double b) {
  long double r;
  asm("fldt %1\n\t"             // st0 = a
      "fldt %2\n\t"             // st0 = b, st1 = a
      "fxch %%st(1)\n\t"        // st0 = a, st1 = b
      "fdiv %%st(1), %%st\n\t"  // st0 = a / b
      "fstp %%st(1)\n\t"
      "fstpt %0"
      : "=m"(r)
      : "m"(a), "m"(b)
      : "st", "st(1)");
  return r;
}

long double X87FromInt(int32_t value) {
  long double r;
  asm("fildl %1\n\tfstpt %0" : "=m"(r) : "m"(value) : "st");
  return r;
}

long double X87FromSingle(float value) {
  long double r;
  asm("flds %1\n\tfstpt %0" : "=m"(r) : "m"(value) : "st");
  return r;
}

long double X87Ln(long double x) {
  long double r;
  asm("fldln2\n\t"   // st1 = ln 2
      "fldt %1\n\t"  // st0 = x
      "fyl2x\n\t"    // st0 = ln 2 * log2(x)
      "fstpt %0"
      : "=m"(r)
      : "m"(x)
      : "st", "st(1)");
  return r;
}

long double X87Exp(long double x) {
  long double r;
  asm("fldt %1\n\t"
      "fldl2e\n\t"
      "fmulp\n\t"               // y = x * log2(e)
      "fld %%st(0)\n\t"         // y, y
      "frndint\n\t"             // n, y   (round to nearest, ties to even)
      "fxch %%st(1)\n\t"        // y, n
      "fsub %%st(1), %%st\n\t"  // f = y - n, n
      "f2xm1\n\t"               // 2^f - 1, n
      "fld1\n\t"
      "faddp\n\t"   // 2^f, n
      "fscale\n\t"  // 2^f * 2^n, n
      "fstp %%st(1)\n\t"
      "fstpt %0"
      : "=m"(r)
      : "m"(x)
      : "st", "st(1)", "st(2)");
  return r;
}

long double X87Frac(long double x) {
  long double r;
  asm("fldt %1\n\t"
      "fld %%st(0)\n\t"  // x, x
      "fldcw %2\n\t"
      "frndint\n\t"  // t = x rounded toward zero, x
      "fldcw %3\n\t"
      "fxch %%st(1)\n\t"        // x, t
      "fsub %%st(1), %%st\n\t"  // x - t, t
      "fstp %%st(1)\n\t"
      "fstpt %0"
      : "=m"(r)
      : "m"(x), "m"(kX87ExtendedTowardZero), "m"(kX87ExtendedNearest)
      : "st", "st(1)");
  return r;
}

int32_t X87Trunc(long double x) {
  int32_t r;
  asm("fldt %1\n\t"
      "fldcw %2\n\t"
      "fistpl %0\n\t"  // a value out of range stores the integer indefinite, 0x80000000
      "fldcw %3"
      : "=m"(r)
      : "m"(x), "m"(kX87ExtendedTowardZero), "m"(kX87ExtendedNearest)
      : "st");
  return r;
}

}  // namespace decode
