#pragma once
// The keystream scrambler. The control file, the package archive and every documentation
// source lie on disk XOR-ed byte by byte with one keystream, which a floating-point generator
// derives from the built-in key (decode/scrambler_key.h) and nothing else. Scrambling and
// descrambling are the same operation.
//
// Calling order: ScramblerSeed(), then ScramblerApply() over the whole file image, so byte k
// of every file meets keystream byte k. The generator's accumulator is process-wide: one pair
// must run to its end before the next starts. One thread.

#include <array>
#include <cstdint>

namespace decode {

// Sets the accumulator from the key: the offset plus character i of the key text divided by
// the i-th power of the radix, for each of the twelve characters; then its fraction.
void ScramblerSeed();

// Advances the generator by one step and returns the new keystream value; only its low 8
// bits are used. accumulator = Frac(accumulator * StepMultiplier); the value is
// Trunc(Frac(accumulator * OutputMultiplier) * OutputFactor).
int32_t ScramblerNext();

// XORs buffer[0] ... buffer[count - 1] in place with the next count keystream bytes, in order.
// A count of 0 or less changes nothing and consumes no keystream.
void ScramblerApply(uint8_t* buffer, int32_t count);

// The accumulator as the x87 unit stores it (10 bytes, little-endian); for tests.
std::array<uint8_t, 10> ScramblerAccumulatorBytes();

}  // namespace decode
