#pragma once
// A terminal smaller than 80 x 25 shows a notice instead of the screen until it is made large
// enough; keys typed while the notice covers the screen are dropped, since the user cannot see
// what they would act on. Not for use outside platform/.

namespace platform::terminal {

// Follows the terminal's size (at the start, after a resize, after a signal handler gave the
// terminal back): the notice while it is too small, the whole screen redrawn at the next flush
// once it is large enough.
void FollowSize();
// True while the notice covers the screen.
bool TooSmall();

}  // namespace platform::terminal
