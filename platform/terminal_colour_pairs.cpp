/*
 * Hands out one ncurses colour pair per foreground and background combination and keeps it in a
 * cache held by Pairs(). StartColourPairs learns the colour count and empties the cache. Each
 * drawing round begins with BeginPairRound, then calls PairFor per cell. PairFor empties the cache
 * at most once per round when pairs run out, and PairsStartedAfresh reports it.
 */
#include "platform/terminal_colour_pairs.h"

#include <array>

#include "platform/terminal_session.h"

namespace platform::terminal {
namespace {

constexpr int kColourCount = 16;  // PC colours per foreground and per background
constexpr int kFewColours = 8;

struct ColourPairs {
  int colours = 0;                                             // 0: none
  // Capped at 16 * 16 + 1 = 257, so pairs 1 to 256 cover every combination; with COLOR_PAIRS 64
  // only pairs 1 to 63 are used.
  int pair_limit = 0;                                          // pairs 1 .. pair_limit - 1 are ours
  std::array<int16_t, kColourCount * kColourCount> pair_of{};  // 0: not made yet
  int next_pair = 1;
  bool started_afresh = false;  // the cache started afresh during this round
};

ColourPairs& Pairs() {
  static ColourPairs pairs;
  return pairs;
}

void ForgetPairs() {
  ColourPairs& pairs = Pairs();
  pairs.pair_of.fill(0);
  pairs.next_pair = 1;
}

}  // namespace

void StartColourPairs() {
  ColourPairs& pairs = Pairs();
  pairs.colours = 0;
  if (has_colors() && start_color() == OK) {
    pairs.colours =
        COLORS >= kColourCount ? kColourCount : (COLORS >= kFewColours ? kFewColours : 0);
    pairs.pair_limit = COLOR_PAIRS;
    if (pairs.pair_limit > kColourCount * kColourCount + 1) {
      pairs.pair_limit = kColourCount * kColourCount + 1;
    }
  }
  ForgetPairs();
}

int ColourCount() {
  return Pairs().colours;
}

int16_t PairFor(int foreground, int background) {
  ColourPairs& pairs = Pairs();
  // Foreground 14 on background 1 is entry 14 * 16 + 1 = 225.
  int16_t& pair = pairs.pair_of[foreground * kColourCount + background];
  if (pair != 0) return pair;
  if (pairs.next_pair >= pairs.pair_limit) {
    // A second overflow in one round gets pair 0 rather than emptying the cache again.
    if (pairs.started_afresh) return 0;  // more combinations on one screen than pairs: make do
    ForgetPairs();
    pairs.started_afresh = true;
  }
  pair = static_cast<int16_t>(pairs.next_pair++);
  init_pair(pair, static_cast<short>(foreground), static_cast<short>(background));
  return pair;
}

void BeginPairRound() {
  Pairs().started_afresh = false;
}

bool PairsStartedAfresh() {
  return Pairs().started_afresh;
}

}  // namespace platform::terminal
