/*
 * Polls the input descriptor once per look and keeps the finding. A finding stays valid for
 * kWatchTrust, unless a signal ended that poll, so a following look can reuse it without a system
 * call.
 */
#include "platform/terminal_input_watch.h"

namespace platform::terminal {
namespace {

constexpr short kGoneEvents = POLLHUP | POLLERR | POLLNVAL;

InputFound Classify(int ready, short events) {
  if (ready < 0) return InputFound::kSignal;  // EINTR; any other failure is asked again
  if (ready == 0) return InputFound::kNothing;
  if ((events & kGoneEvents) != 0) return InputFound::kGone;
  return (events & POLLIN) != 0 ? InputFound::kInput : InputFound::kNothing;
}

}  // namespace

InputFound WaitOnInput(InputWatch& watch, int timeout_ms) {
  pollfd descriptor{watch.fd, POLLIN, 0};
  // A negative timeout turns into 0, a look that does not wait, so this never blocks without end.
  const int ready = watch.calls.poll(&descriptor, 1, timeout_ms < 0 ? 0 : timeout_ms);
  watch.last = Classify(ready, descriptor.revents);
  watch.known = watch.last != InputFound::kSignal;
  watch.last_at = watch.calls.now();
  return watch.last;
}

InputFound LookAtInput(InputWatch& watch) {
  // For example, a poll at t that found kNothing answers a look at t+3 ms. A look at t+5 ms polls
  // again.
  const bool fresh = watch.known && watch.calls.now() - watch.last_at < kWatchTrust;
  return fresh ? watch.last : WaitOnInput(watch, 0);
}

void ForgetInputFinding(InputWatch& watch) {
  watch.known = false;
}

}  // namespace platform::terminal
