#pragma once
// Watching the terminal's input with one system call per key look. A key wait looks, pauses
// and looks again; the pause is one poll of the input (KeyWaitPause in keyboard.h), and a look
// that comes right after a poll that found nothing believes it instead of asking again: what
// arrives in between makes the next poll return at once, so no key waits longer for it. Sleeps
// and the looks made while drawing go the same way. Only the input descriptor is watched here;
// a resize or an interruption comes as a signal, which ends a poll early and is noted by its
// handler. Not for use outside platform/.

#include <poll.h>

#include <chrono>
#include <cstdint>

namespace platform::terminal {

using WatchClock = std::chrono::steady_clock;

// How long a poll's finding stands for a look that follows it.
inline constexpr auto kWatchTrust = std::chrono::milliseconds(5);

// What the input holds, as the latest poll (or the one just made) saw it.
enum class InputFound : uint8_t {
  kNothing,  // nothing to read
  kInput,    // something to read
  kGone,     // hung up, failed or closed: nobody will ever type here again
  kSignal,   // the poll was ended by a signal; nothing is known about the input
};

// The system's side, replaceable for tests.
struct InputWatchCalls {
  int (*poll)(pollfd* descriptors, nfds_t count, int timeout_ms) = ::poll;
  WatchClock::time_point (*now)() = WatchClock::now;
};

struct InputWatch {
  int fd = -1;
  InputWatchCalls calls;
  bool known = false;  // a poll's finding is there to go by
  InputFound last = InputFound::kNothing;
  WatchClock::time_point last_at{};
};

// Polls the input for up to timeout_ms (0: only a look) and remembers what it found.
InputFound WaitOnInput(InputWatch& watch, int timeout_ms);
// What the input holds now: the latest poll's finding while it is fresh (no system call),
// otherwise a poll that does not wait.
InputFound LookAtInput(InputWatch& watch);
// The input was read (or the terminal changed hands): the next look asks again.
void ForgetInputFinding(InputWatch& watch);

}  // namespace platform::terminal
