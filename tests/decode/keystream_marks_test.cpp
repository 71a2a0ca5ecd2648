#include "decode/keystream_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace decode;

ScramblerState Stepped(ScramblerState state, int64_t count) {
  ScramblerSkip(state, count);
  return state;
}

// Every mark is the one before it stepped on by one spacing, and the first is the seed: so the
// whole table is the keystream, not merely close to it. The stretches are stepped side by side.
TEST(KeystreamMarksTest, EveryMarkFollowsFromTheOneBefore) {
  EXPECT_EQ(KeystreamMark(0).accumulator, ScramblerStart().accumulator);
  std::atomic<int64_t> next{1};
  std::vector<int64_t> wrong(static_cast<std::size_t>(kKeystreamMarkCount), 0);
  auto check = [&] {
    for (int64_t index = next++; index < kKeystreamMarkCount; index = next++) {
      const ScramblerState from = KeystreamMark(index - 1);
      if (!(Stepped(from, kKeystreamMarkSpacing).accumulator == KeystreamMark(index).accumulator))
        wrong[static_cast<std::size_t>(index)] = 1;
    }
  };
  const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i)
    pool.emplace_back(check);
  for (std::thread& t : pool)
    t.join();
  for (int64_t index = 1; index < kKeystreamMarkCount; ++index)
    EXPECT_EQ(wrong[static_cast<std::size_t>(index)], 0) << "mark " << index;
}

// Any byte's state, from a mark or from a state at hand, is the state stepped to there.
TEST(KeystreamMarksTest, StateAtAnyByteIsTheSteppedOne) {
  constexpr int64_t kSpacing = kKeystreamMarkSpacing;
  constexpr int64_t kLastMark = (kKeystreamMarkCount - 1) * kSpacing;
  struct Case {
    const char* what;
    int64_t from;  // a state at hand here
    int64_t to;
  };
  const Case cases[] = {
      {"the first byte", 0, 0},
      {"within the first stretch", 0, 12345},
      {"the last byte before a mark", 0, kSpacing - 1},
      {"on a mark", 5, kSpacing},
      {"past a mark", kSpacing - 3, kSpacing + 7},
      {"ahead in one stretch", kSpacing + 10, kSpacing + 4000},
      {"behind the state at hand", 2 * kSpacing + 9, kSpacing + 2},
      {"the same byte", 2 * kSpacing + 9, 2 * kSpacing + 9},
      {"far ahead", 3, 5 * kSpacing + 77},
      {"the last mark", kLastMark - 1, kLastMark},
      {"beyond the last mark", kLastMark + 11, kLastMark + kSpacing + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stepped from the mark before both bytes (the table is proven by the test above).
    const int64_t mark = std::min(std::min(c.from, c.to) / kSpacing, kKeystreamMarkCount - 1);
    const int64_t mark_at = mark * kSpacing;
    const ScramblerState at_mark = KeystreamMark(mark);
    const ScramblerState expected = Stepped(at_mark, c.to - mark_at);
    const ScramblerState held = Stepped(at_mark, c.from - mark_at);
    EXPECT_EQ(ScramblerStateAt(c.to).accumulator, expected.accumulator);
    EXPECT_EQ(ScramblerMoveTo(held, c.from, c.to).accumulator, expected.accumulator);
  }
}

}  // namespace
