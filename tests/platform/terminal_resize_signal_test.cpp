// The resize note in front of ncurses' SIGWINCH handler: a key look that finds no input asks
// ncurses only when it holds a resize to report, so the note must be there for every SIGWINCH,
// and ncurses' own handler must still get each one.

#include <gtest/gtest.h>

#include <csignal>

#include "platform/terminal_signals.h"

namespace platform::terminal {
namespace {

volatile std::sig_atomic_t g_ncurses_saw = 0;

void StandInForNcurses(int /*signal*/) {
  g_ncurses_saw = g_ncurses_saw + 1;
}

class ResizeSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ncurses_saw = 0;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = StandInForNcurses;
    ASSERT_EQ(::sigaction(SIGWINCH, &action, &before_), 0);
  }
  void TearDown() override {
    UnwatchResizeSignal();
    ::sigaction(SIGWINCH, &before_, nullptr);
  }
  struct sigaction before_ {};
};

TEST_F(ResizeSignal, IsNotedOnceAndStillReachesNcurses) {
  WatchResizeSignal();
  EXPECT_FALSE(TakeResizeFlag());
  ::raise(SIGWINCH);
  ::raise(SIGWINCH);
  EXPECT_EQ(g_ncurses_saw, 2);
  EXPECT_TRUE(TakeResizeFlag());
  EXPECT_FALSE(TakeResizeFlag());

  // Given back: ncurses' handler alone again.
  UnwatchResizeSignal();
  ::raise(SIGWINCH);
  EXPECT_EQ(g_ncurses_saw, 3);
  EXPECT_FALSE(TakeResizeFlag());
}

// Without a handler of ncurses' there is nobody to learn the size: nothing is put in front.
TEST_F(ResizeSignal, NothingIsPutInFrontOfNoHandler) {
  struct sigaction ignore {};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGWINCH, &ignore, nullptr), 0);
  WatchResizeSignal();
  ::raise(SIGWINCH);
  EXPECT_FALSE(TakeResizeFlag());
  struct sigaction now {};
  ::sigaction(SIGWINCH, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

}  // namespace
}  // namespace platform::terminal
