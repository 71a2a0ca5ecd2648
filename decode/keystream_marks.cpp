/*
 * Keystream states at any byte of a file, taken from the table of states at every
 * kKeystreamMarkSpacing bytes. ScramblerStateAt steps on from the nearest mark at or before the
 * offset; ScramblerMoveTo steps on from a state the caller holds when no mark lies between.
 */
#include "decode/keystream_marks.h"

#include <algorithm>

namespace decode {
namespace {

struct MarkRecord {
  uint64_t bits;
  int32_t fraction_bits;
};

constexpr MarkRecord kMarks[] = {
#include "decode/keystream_marks_table.inc"
};
static_assert(sizeof(kMarks) / sizeof(kMarks[0]) == kKeystreamMarkCount,
              "the table holds every mark");

}  // namespace

ScramblerState KeystreamMark(int64_t index) {
  const MarkRecord& mark = kMarks[index];
  return {{mark.bits, mark.fraction_bits}};
}

ScramblerState ScramblerStateAt(int64_t offset) {
  // An offset beyond the last mark is clamped to that mark and stepped on from it, over more than
  // one spacing.
  const int64_t index = std::min(offset / kKeystreamMarkSpacing, kKeystreamMarkCount - 1);
  ScramblerState state = KeystreamMark(index);
  ScramblerSkip(state, offset - index * kKeystreamMarkSpacing);
  return state;
}

ScramblerState ScramblerMoveTo(const ScramblerState& state, int64_t from, int64_t to) {
  const int64_t mark_before_to =
      std::min(to / kKeystreamMarkSpacing, kKeystreamMarkCount - 1) * kKeystreamMarkSpacing;
  // For example, from 100 to 1,048,676: mark 1 (1,048,576) lies past from, so the state is 100
  // steps from mark 1, not 1,048,576 steps from 100.
  if (to < from || mark_before_to > from) return ScramblerStateAt(to);
  ScramblerState moved = state;
  ScramblerSkip(moved, to - from);
  return moved;
}

}  // namespace decode
