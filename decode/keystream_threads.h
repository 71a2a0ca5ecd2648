#pragma once
// A whole image XOR-ed with its keystream on several threads. The stretches between keystream
// marks (decode/keystream_marks.h) are independent: each thread takes the next stretch not yet
// taken and steps it from its own mark, so an image loaded whole is descrambled in a fraction of
// the time one thread stepping through every byte would take. The result is byte for byte that
// of ScramblerSeed() then ScramblerApply() over the image, except that the process-wide
// accumulator is left alone.

#include <cstdint>

namespace decode {

// How many threads share the work at most (fewer when the system has fewer cores).
inline constexpr int kKeystreamThreads = 4;

// XORs image[0] ... image[size - 1] with the keystream of a file from its first byte on.
// When no thread can be started, the calling thread does it all.
void ScrambleOnThreads(uint8_t* image, int64_t size);

}  // namespace decode
