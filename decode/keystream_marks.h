#pragma once
// The keystream at every kKeystreamMarkSpacing bytes of a file, written down once. The keystream
// depends on the built-in key alone, so its state at byte k is the same in every file; stepping
// to byte k costs k generator steps, one after the other, and nothing shortens that. With the
// state at every mark at hand, any byte is at most one spacing of steps away, and the stretches
// between marks can be stepped side by side on several threads.
//
// The marks cover every byte of the largest file the installer loads (2 GiB less one byte); a
// byte beyond them is reached by stepping on from the last mark.
//
// decode/keystream_marks_table.inc holds them, as make_keystream_marks (decode/marks_maker/)
// prints them; tests/decode/keystream_marks_test.cpp steps from each mark to the next to prove
// every one.

#include <cstdint>

#include "decode/scrambler.h"

namespace decode {

inline constexpr int64_t kKeystreamMarkSpacing = int64_t{1} << 20;
inline constexpr int64_t kKeystreamMarkCount = 2048;

// The keystream at byte index x kKeystreamMarkSpacing. REQUIRES: 0 <= index < kKeystreamMarkCount.
ScramblerState KeystreamMark(int64_t index);

// The keystream at byte offset of a file (offset >= 0): from the nearest mark at or before it.
ScramblerState ScramblerStateAt(int64_t offset);

// The keystream at byte to, given state at byte from: stepped on from there when to lies ahead
// in the same stretch between marks, else taken from the marks.
ScramblerState ScramblerMoveTo(const ScramblerState& state, int64_t from, int64_t to);

}  // namespace decode
