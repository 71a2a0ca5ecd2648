#pragma once
// The terminal's colour pairs (ncursesw): one pair per combination of ANSI foreground and
// background, made when a cell first needs it and kept for later cells. When the terminal runs
// out of pairs, the cache starts afresh; cells drawn before that may then name pairs that mean
// something else, so the drawing redraws the whole screen (PairsStartedAfresh). Not for use
// outside platform/.

#include <cstdint>

namespace platform::terminal {

// Learns the terminal's colours and forgets every pair; call once ncurses runs.
void StartColourPairs();
// The terminal's colour count as terminal_colours.h takes it: 16, 8 or 0 (no colours).
int ColourCount();
// The pair for an ANSI foreground and background (0-15), made when first needed. 0, the
// terminal's default colours, when a single screen needs more combinations than the terminal
// has pairs.
int16_t PairFor(int foreground, int background);
// Starts a drawing round: PairsStartedAfresh is false until the cache starts afresh again.
void BeginPairRound();
bool PairsStartedAfresh();

}  // namespace platform::terminal
