#pragma once
// The keystream scrambler. The control file, the package archive and every documentation
// source lie on disk XOR-ed byte by byte with one keystream, which a floating-point generator
// derives from the built-in key (decode/scrambler_key.h) and nothing else. Scrambling and
// descrambling are the same operation.
//
// The generator is defined by 80-bit extended arithmetic as the x87 unit does it; this is its
// exact software form (decode/extended_fraction.h), which gives the unit's bits on any machine.
// The x87 form itself is kept as the reference for tests and benchmarks (decode/x87/).
//
// Calling order: ScramblerSeed(), then ScramblerApply() over the whole file image, so byte k
// of every file meets keystream byte k. The generator's accumulator is process-wide: one pair
// must run to its end before the next starts. One thread.
//
// A file too large to hold in memory is scrambled in pieces with a ScramblerState of its own:
// the keystream is sequential and has no shortcut to a later byte, so a state is the only way
// back to a position (keep a copy of it there), and moving forward means stepping through every
// byte in between.

#include <array>
#include <cstdint>

#include "decode/extended80.h"
#include "decode/extended_fraction.h"

namespace decode {

// Sets the accumulator to the key's seeded value: the offset plus character i of the key text
// divided by the i-th power of the radix, for each of the twelve characters; then its fraction.
void ScramblerSeed();

// Advances the generator by one step and returns the new keystream value; only its low 8
// bits are used. accumulator = Frac(accumulator * StepMultiplier); the value is
// Trunc(Frac(accumulator * OutputMultiplier) * OutputFactor).
int32_t ScramblerNext();

// XORs buffer[0] ... buffer[count - 1] in place with the next count keystream bytes, in order.
// A count of 0 or less changes nothing and consumes no keystream.
void ScramblerApply(uint8_t* buffer, int32_t count);

// The keystream at one position of one file, apart from the process-wide accumulator.
struct ScramblerState {
  ExtendedFraction accumulator;
};

// The keystream at a file's first byte.
ScramblerState ScramblerStart();

// XORs buffer[0] ... buffer[count - 1] with the keystream from state on and moves state past
// them. A count of 0 or less changes nothing.
void ScramblerApplyFrom(ScramblerState& state, uint8_t* buffer, int32_t count);

// Moves state count keystream bytes on without using them.
void ScramblerSkip(ScramblerState& state, int64_t count);

// The accumulator as the x87 unit stores it (10 bytes, little-endian); for tests.
std::array<uint8_t, kExtended80Bytes> ScramblerAccumulatorBytes();

// One generator step from a given accumulator (a value in [0, 1)), without touching the
// process-wide one: the accumulator after the step and the keystream value. For tests that
// hold the software form against the x87 unit from any state.
struct ScramblerStepResult {
  ExtendedFraction accumulator;
  int32_t value = 0;
};
ScramblerStepResult ScramblerStep(ExtendedFraction accumulator);

}  // namespace decode
