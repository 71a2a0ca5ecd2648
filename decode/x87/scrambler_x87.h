#pragma once
// The keystream generator on the x87 unit, as the scrambled files were first made: seeding from
// the key with the unit's logarithm and exponential, and the step with the accumulator kept on
// the unit. It is not the production path (that is decode/scrambler.h, in software); tests and
// benchmarks hold the software form against it, byte for byte and bit for bit.

#include <cstdint>

#include "decode/extended80.h"

namespace decode {

// The seeded accumulator computed from the key text and constants (decode/scrambler_key.h).
Extended80 X87ScramblerSeed();

struct X87ScramblerStepResult {
  Extended80 accumulator;
  int32_t value = 0;
};

// One generator step from the given accumulator (non-negative).
X87ScramblerStepResult X87ScramblerStep(Extended80 accumulator);

// XORs buffer[0] ... buffer[count - 1] with the keystream that follows the given accumulator;
// returns the accumulator after the last byte. A count of 0 or less changes nothing.
Extended80 X87ScramblerApply(Extended80 accumulator, uint8_t* buffer, int32_t count);

}  // namespace decode
