#include "platform/terminal_input.h"

#include <poll.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/screen_state.h"
#include "platform/terminal_drawing.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_session.h"
#include "platform/terminal_size_notice.h"

namespace platform::terminal {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kInputThrottle = std::chrono::milliseconds(20);
constexpr int kMaxUnitsPerRead = 4096;  // a flood of input is read over several calls

Clock::time_point g_last_read;

void HandleResize() {
  FollowSize();
  Flush();
}

}  // namespace

void StartInput() {
  g_last_read = Clock::now();
}

void ReadInput() {
  const TerminalSession& session = Session();
  if (session.screen == nullptr) return;
  std::vector<TerminalInput> units;
  std::deque<std::string> names;  // stable storage for the key names the units point at
  bool read_failed = false;
  for (int i = 0; i < kMaxUnitsPerRead; ++i) {
    wint_t value = 0;
    const int kind = wget_wch(session.input, &value);
    if (kind == ERR) {
      read_failed = true;
      break;
    }
    if (kind == KEY_CODE_YES) {
      const char* name = keyname(static_cast<int>(value));
      names.emplace_back(name != nullptr ? name : "");
      units.push_back({TerminalInput::Kind::kKey, 0, names.back()});
    } else {
      units.push_back({TerminalInput::Kind::kCharacter, static_cast<char32_t>(value), {}});
    }
  }
  g_last_read = Clock::now();
  if (read_failed) {
    // Nothing to read, or nothing left to read from: a terminal that went away.
    pollfd descriptor{session.in_fd, POLLIN, 0};
    if (::poll(&descriptor, 1, 0) > 0) EndIfGone(descriptor.revents);
  }
  for (const DecodedInput& decoded : DecodeTerminalInput(units)) {
    switch (decoded.kind) {
      case DecodedInput::Kind::kKeystroke:
        if (!TooSmall()) QueueKeystroke(decoded.key);  // typed blind: dropped
        break;
      case DecodedInput::Kind::kInterrupt:
        RaiseInterrupt();
        break;
      case DecodedInput::Kind::kResize:
        HandleResize();
        break;
    }
  }
}

void ReadInputThrottled() {
  if (!IsOpen()) return;
  if (Clock::now() - g_last_read >= kInputThrottle) ReadInput();
}

void WaitForInput(int timeout_ms) {
  const TerminalSession& session = Session();
  if (session.screen == nullptr) return;
  pollfd descriptor{session.in_fd, POLLIN, 0};
  // A signal (SIGINT, SIGWINCH) ends the wait early; a terminal that went away ends the run.
  if (::poll(&descriptor, 1, timeout_ms) > 0) EndIfGone(descriptor.revents);
}

void Sleep(uint32_t duration_ms) {
  if (!IsOpen()) return;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(duration_ms);
  for (;;) {
    ReadInput();
    PollInterrupt();
    Flush();
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (remaining <= 0) return;
    WaitForInput(static_cast<int>(remaining));
    if (Clock::now() >= deadline) return;
  }
}

void Bell() {
  if (!IsOpen()) return;
  beep();
}

}  // namespace platform::terminal
