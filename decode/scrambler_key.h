#pragma once
// The built-in key of the keystream scrambler. The installer and qpack must use these very
// values: any change makes every scrambled control file, package archive and documentation
// source unreadable. The golden vectors in tests/decode/scrambler_test.cpp pin them.
//
// Why these values:
// - kScramblerKeyText: twelve printable characters naming the product and the control-file
//   version it guards.
// - kSeedOffset: the fraction of the golden ratio (2^64 / phi as significand): all 64 bits set
//   at random-looking places, so the seeded accumulator starts dense.
// - kSeedRadix: pi rounded to single. A radix that is not a whole number makes every power w
//   of the seeding inexact, so the seed depends on the exact logarithm and exponential; its
//   11th power (about 2.9e5) keeps the last key characters well inside the 64-bit significand.
// - kStepMultiplier: 64 x sqrt(2) rounded to single: a full 24-bit significand, so that the
//   64-bit rounding of every product mixes the low bits, and about 6.5 bits of integer part
//   that the fraction drops at each step.
// - kOutputMultiplier: 1000 x e rounded to single: the output fraction draws on accumulator
//   bits about 11 places below those that feed the next step.
// - kOutputFactor: 2^16: the keystream byte is bits 9 to 16 of the output fraction, which the
//   64-bit significand holds exactly whatever the accumulator's size.

#include <cstdint>

#include "decode/extended80.h"

namespace decode {

inline constexpr char kScramblerKeyText[] = "Quorvane2.11";
inline constexpr int kScramblerKeyLength = 12;
static_assert(sizeof(kScramblerKeyText) == kScramblerKeyLength + 1,
              "the key text is twelve characters and its NUL");

inline constexpr Extended80 kSeedOffset = {0x9E3779B97F4A7C15, 0x3FFE};  // 0.6180339887498948482
inline constexpr float kSeedRadix = 0x1.921fb6p+1f;                      // 3.14159274
inline constexpr float kStepMultiplier = 0x1.6a09e6p+6f;                 // 90.5096664
inline constexpr float kOutputMultiplier = 0x1.53c904p+11f;              // 2718.28174
inline constexpr float kOutputFactor = 0x1.0p+16f;                       // 65536

static_assert(kSeedRadix > 0 && kStepMultiplier > 0 && kOutputMultiplier > 0 && kOutputFactor > 0,
              "the scrambler's constants are positive");
static_assert((kSeedOffset.sign_exponent & kExtendedSignBit) == 0, "the seed offset is positive");

// The accumulator after seeding: the offset plus character i of the key text divided by the
// i-th power of the radix, for the twelve characters, then its fraction (0.46733...). Seeding
// takes the x87 unit's logarithm and exponential instructions (FYL2X, F2XM1), whose last bits
// are the unit's own and which no other machine has; since the key is fixed, the seeding was
// done once on the unit and its result is written down here. The x87 reference tests seed from
// the key above and must arrive at this very value.
inline constexpr Extended80 kSeededAccumulator = {0xEF4676A86CEC4000, 0x3FFD};

}  // namespace decode
