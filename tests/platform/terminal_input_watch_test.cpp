#include "platform/terminal_input_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::terminal {
namespace {

// A terminal played by the test: what the next poll answers, the polls made, and a clock that
// moves only when told.
struct FakeTerminal {
  int ready = 0;
  short events = 0;
  std::vector<int> timeouts;  // of every poll made
  WatchClock::time_point now{};
};
FakeTerminal g_fake;

int FakePoll(pollfd* descriptors, nfds_t count, int timeout_ms) {
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(descriptors[0].events, POLLIN);
  g_fake.timeouts.push_back(timeout_ms);
  descriptors[0].revents = g_fake.events;
  return g_fake.ready;
}

WatchClock::time_point FakeNow() {
  return g_fake.now;
}

void Answer(int ready, short events = 0) {
  g_fake.ready = ready;
  g_fake.events = events;
}

void Pass(std::chrono::microseconds time) {
  g_fake.now += time;
}

class InputWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake = FakeTerminal{};
    g_fake.now = WatchClock::time_point{} + std::chrono::hours(1);
    watch_.fd = 0;
    watch_.calls = {FakePoll, FakeNow};
  }
  InputWatch watch_;
};

// The key wait's round: a pause that found nothing, then a look. The look believes the pause and
// costs nothing; a look that comes later asks the terminal, without waiting.
TEST_F(InputWatchTest, ALookRightAfterAQuietWaitMakesNoSystemCall) {
  Answer(0);
  EXPECT_EQ(WaitOnInput(watch_, 100), InputFound::kNothing);
  Pass(std::chrono::microseconds(200));
  EXPECT_EQ(LookAtInput(watch_), InputFound::kNothing);
  EXPECT_EQ(g_fake.timeouts, std::vector<int>{100});

  Pass(kWatchTrust);
  Answer(1, POLLIN);
  EXPECT_EQ(LookAtInput(watch_), InputFound::kInput);
  EXPECT_EQ(g_fake.timeouts, (std::vector<int>{100, 0}));
}

// A look with nothing to go by asks, and what it found stands for the next look too.
TEST_F(InputWatchTest, ALookWithoutAFreshFindingAsksOnceAndIsBelievedAfterwards) {
  Answer(0);
  EXPECT_EQ(LookAtInput(watch_), InputFound::kNothing);
  Pass(std::chrono::milliseconds(1));
  EXPECT_EQ(LookAtInput(watch_), InputFound::kNothing);
  EXPECT_EQ(g_fake.timeouts, std::vector<int>{0});
}

// Input stands until it has been read; then the next look asks again.
TEST_F(InputWatchTest, FoundInputStandsUntilItIsRead) {
  Answer(1, POLLIN);
  EXPECT_EQ(WaitOnInput(watch_, 100), InputFound::kInput);
  EXPECT_EQ(LookAtInput(watch_), InputFound::kInput);
  EXPECT_EQ(g_fake.timeouts.size(), 1u);
  ForgetInputFinding(watch_);
  Answer(0);
  EXPECT_EQ(LookAtInput(watch_), InputFound::kNothing);
  EXPECT_EQ(g_fake.timeouts, (std::vector<int>{100, 0}));
}

// A signal ended the wait (a resize, SIGINT): nothing is known about the input, so the look
// after it asks.
TEST_F(InputWatchTest, AWaitEndedByASignalIsNotBelieved) {
  Answer(-1);
  EXPECT_EQ(WaitOnInput(watch_, 100), InputFound::kSignal);
  Answer(0);
  EXPECT_EQ(LookAtInput(watch_), InputFound::kNothing);
  EXPECT_EQ(g_fake.timeouts, (std::vector<int>{100, 0}));
}

TEST_F(InputWatchTest, WhatAPollAnswerMeans) {
  struct Case {
    int ready;
    short events;
    InputFound found;
  };
  const Case cases[] = {
      {0, 0, InputFound::kNothing},
      {1, POLLIN, InputFound::kInput},
      {1, POLLHUP, InputFound::kGone},
      {1, POLLIN | POLLHUP, InputFound::kGone},  // typed before the hang-up: nobody reads it
      {1, POLLERR, InputFound::kGone},
      {1, POLLNVAL, InputFound::kGone},
      {-1, 0, InputFound::kSignal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ready " << c.ready << ", events " << c.events);
    ForgetInputFinding(watch_);
    Answer(c.ready, c.events);
    EXPECT_EQ(LookAtInput(watch_), c.found);
    EXPECT_EQ(WaitOnInput(watch_, 10), c.found);
  }
}

}  // namespace
}  // namespace platform::terminal
