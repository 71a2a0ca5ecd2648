#include "platform/terminal_input.h"

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/screen_state.h"
#include "platform/terminal_drawing.h"
#include "platform/terminal_input_watch.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_session.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_size_notice.h"
#include "platform/typed_input.h"

namespace platform::terminal {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kInputThrottle = std::chrono::milliseconds(20);
constexpr int kMaxUnitsPerRead = 4096;  // a flood of input is read over several calls

Clock::time_point g_last_read;
InputWatch g_watch;
// The last read stopped at kMaxUnitsPerRead: ncurses may hold more than the terminal shows.
bool g_read_cut_short = false;

void HandleResize() {
  FollowSize();
  Flush();
}

// A terminal that went away: there is nobody left to answer a key wait.
void EndIfGone(InputFound found) {
  if (found == InputFound::kGone) EndAsHangUp();
}

// Takes every unit ncurses has for us and decodes it.
void ReadUnits(const TerminalSession& session) {
  std::vector<TerminalInput> units;
  std::deque<std::string> names;  // stable storage for the key names the units point at
  g_read_cut_short = true;
  // Under a locale of one byte per character (LANG=C), wget_wch drops the key typed behind a
  // byte the locale cannot decode (a UTF-8 letter typed anyway): such a terminal is read byte
  // by byte, and a byte the locale has no character for is passed over alone.
  const bool byte_locale = MB_CUR_MAX == 1;
  for (int i = 0; i < kMaxUnitsPerRead; ++i) {
    wint_t value = 0;
    int kind;
    if (byte_locale) {
      const int got = wgetch(session.input);
      kind = got == ERR ? ERR : got >= KEY_MIN ? KEY_CODE_YES : OK;
      value = kind == OK ? btowc(got) : static_cast<wint_t>(got);
      if (kind == OK && value == WEOF) continue;
    } else {
      kind = wget_wch(session.input, &value);
    }
    if (kind == ERR) {
      g_read_cut_short = false;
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
  ForgetInputFinding(g_watch);
  // Keys typed blind, while the size notice shows, are dropped.
  DeliverTypedInput(DecodeTerminalInput(units), {.resize = HandleResize, .keys_dropped = TooSmall});
}

}  // namespace

void StartInput() {
  g_last_read = Clock::now();
  g_watch = InputWatch{};
  g_watch.fd = Session().in_fd;
  g_read_cut_short = false;
}

void ReadInput() {
  const TerminalSession& session = Session();
  if (session.screen == nullptr) return;
  g_last_read = Clock::now();
  // One poll at most when nothing came (none right after a wait that found nothing); ncurses
  // is asked only when there is something to read, a resize to report or units left over.
  const InputFound found = LookAtInput(g_watch);
  EndIfGone(found);
  const bool resized = TakeResizeFlag();
  if (found == InputFound::kInput || resized || g_read_cut_short) ReadUnits(session);
}

void ReadInputThrottled() {
  if (!IsOpen()) return;
  if (Clock::now() - g_last_read >= kInputThrottle) ReadInput();
}

void WaitForInput(int timeout_ms) {
  if (Session().screen == nullptr) return;
  // A signal (SIGINT, SIGWINCH) ends the wait early; a terminal that went away ends the run.
  EndIfGone(WaitOnInput(g_watch, timeout_ms));
}

void Sleep(uint32_t duration_ms) {
  if (!IsOpen()) return;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(duration_ms);
  for (;;) {
    ReadInput();
    PollInterrupt();
    Flush();
    // Rounded up, so that one poll covers the whole sleep.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) return;
    WaitForInput(static_cast<int>(remaining.count()));
    if (Clock::now() >= deadline) return;
  }
}

void Bell() {
  if (!IsOpen()) return;
  beep();
}

}  // namespace platform::terminal
