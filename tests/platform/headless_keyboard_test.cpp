#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_screen.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace platform {
namespace {

// What the user interface's key wait does: look, sleep 10 ms while nothing waits, then take.
uint16_t WaitForKey() {
  KeyInfo key;
  uint8_t status = 0;
  for (;;) {
    KbdPeek(key, status);
    if (status & kKbdFinalCharacter) break;
    DosSleep(10);
  }
  KbdCharIn(key);
  return key.character != 0 ? key.character : static_cast<uint16_t>(key.scan << 8);
}

int g_interrupts = 0;
int g_starved = 0;

class HeadlessKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(VideoOpen(VideoBackend::kHeadless));
    g_interrupts = 0;
    g_starved = 0;
  }
  void TearDown() override {
    SetInterruptHandler(nullptr);
    SetHeadlessStarvedHandler(nullptr);
  }
};

TEST_F(HeadlessKeyboardTest, ScriptedKeysArriveInOrder) {
  HeadlessPushKeys({0x3B00, 'a', 0x000D});
  HeadlessPushText("Yz");
  HeadlessPushKey({0xE0, 0x4B});
  EXPECT_EQ(HeadlessPendingKeys(), 6u);

  KeyInfo key;
  uint8_t status = 0;
  KbdPeek(key, status);
  EXPECT_EQ(status, kKbdFinalCharacter);
  EXPECT_EQ(key.scan, 0x3B);
  KbdPeek(key, status);  // looking takes nothing
  EXPECT_EQ(HeadlessPendingKeys(), 6u);

  const std::vector<uint16_t> expected = {0x3B00, 'a', 0x0D, 'Y', 'z', 0xE0};
  for (const uint16_t code : expected)
    EXPECT_EQ(WaitForKey(), code);
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
  EXPECT_EQ(HeadlessClockMs(), 0u);  // keys were waiting: no sleep was needed
}

TEST_F(HeadlessKeyboardTest, NoWaitTakeReportsAnEmptyScript) {
  KeyInfo key{1, 2};
  EXPECT_EQ(KbdCharIn(key, 1), 1);
  EXPECT_EQ(key.character, 0);
  EXPECT_EQ(key.scan, 0);
  uint8_t status = 0xFF;
  KbdPeek(key, status);
  EXPECT_EQ(status, 0);
}

TEST_F(HeadlessKeyboardTest, SleepsMoveOnlyTheVirtualClock) {
  DosSleep(2000);
  DosSleep(8000);
  EXPECT_EQ(HeadlessClockMs(), 10000u);
  VideoOpen(VideoBackend::kHeadless);
  EXPECT_EQ(HeadlessClockMs(), 0u);
}

TEST_F(HeadlessKeyboardTest, BeepsAreRecordedUntilTheNextOpen) {
  DosBeep(440, 30);
  DosBeep(880, 50);
  ASSERT_EQ(HeadlessBeeps().size(), 2u);
  EXPECT_EQ(HeadlessBeeps()[1].frequency, 880);
  EXPECT_EQ(HeadlessBeeps()[1].duration_ms, 50);
  VideoOpen(VideoBackend::kHeadless);
  EXPECT_TRUE(HeadlessBeeps().empty());
}

TEST_F(HeadlessKeyboardTest, FlushDropsWaitingKeys) {
  HeadlessPushText("abc");
  KbdFlushBuffer();
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
}

TEST_F(HeadlessKeyboardTest, AWaitForAKeyThatNeverComesIsReportedAfterAVirtualMinute) {
  SetHeadlessStarvedHandler([] {
    ++g_starved;
    HeadlessPushKeys({0x001B});
  });
  EXPECT_EQ(WaitForKey(), 0x1B);
  EXPECT_EQ(g_starved, 1);
  EXPECT_GE(HeadlessClockMs(), 60000u);
  EXPECT_LT(HeadlessClockMs(), 61000u);

  // A blocking take with an empty script is reported at once; a handler that adds nothing makes
  // the take return empty instead of hanging.
  SetHeadlessStarvedHandler([] { ++g_starved; });
  KeyInfo key{7, 7};
  EXPECT_EQ(KbdCharIn(key), 1);
  EXPECT_EQ(key.character, 0);
  EXPECT_EQ(g_starved, 2);
}

TEST_F(HeadlessKeyboardTest, LongDelaysBetweenDrawingAreNoStarvation) {
  SetHeadlessStarvedHandler([] { ++g_starved; });
  const uint8_t cell[2] = {'#', 0x07};
  for (int i = 0; i < 100; ++i) {
    KeyInfo key;
    uint8_t status = 0;
    KbdPeek(key, status);  // "while a key waits, take it": finds none
    DosSleep(1000);
    VioWrtNCell(cell, 1, 0, 0);  // the program goes on drawing
  }
  EXPECT_EQ(g_starved, 0);
  EXPECT_EQ(HeadlessClockMs(), 100000u);
}

TEST_F(HeadlessKeyboardTest, DefaultStarvedHandlerEndsTheProcess) {
  EXPECT_DEATH(WaitForKey(), "script is empty");
}

TEST_F(HeadlessKeyboardTest, InterruptionReachesItsHandlerAtTheNextLookSleepOrVideoCall) {
  SetInterruptHandler([] { ++g_interrupts; });
  RaiseInterrupt();
  EXPECT_EQ(g_interrupts, 0);  // nothing happens until the program looks
  uint16_t row = 0, column = 0;
  VioGetCurPos(row, column);
  EXPECT_EQ(g_interrupts, 1);

  RaiseInterrupt();
  DosSleep(10);
  EXPECT_EQ(g_interrupts, 2);

  RaiseInterrupt();
  KeyInfo key;
  uint8_t status = 0;
  KbdPeek(key, status);
  EXPECT_EQ(g_interrupts, 3);

  PollInterrupt();  // nothing pending: nothing called
  EXPECT_EQ(g_interrupts, 3);
}

TEST_F(HeadlessKeyboardTest, ScriptedInterruptionComesBetweenTheKeysAroundIt) {
  SetInterruptHandler([] {
    ++g_interrupts;
    // The question box reads its own answer from the script.
    EXPECT_EQ(WaitForKey(), 'n');
  });
  HeadlessPushText("a");
  HeadlessPushInterrupt();
  HeadlessPushText("nb");
  EXPECT_EQ(WaitForKey(), 'a');
  EXPECT_EQ(g_interrupts, 0);
  EXPECT_EQ(WaitForKey(), 'b');
  EXPECT_EQ(g_interrupts, 1);
}

TEST_F(HeadlessKeyboardTest, HandlerIsNotReenteredAndDropsInterruptionsRaisedWhileItRuns) {
  SetInterruptHandler([] {
    ++g_interrupts;
    RaiseInterrupt();  // Ctrl+C again while the question is open
    const uint8_t cell[2] = {'?', 0x30};
    VioWrtNCell(cell, 3, 12, 40);  // drawing the box polls again
    DosSleep(10);
  });
  RaiseInterrupt();
  PollInterrupt();
  EXPECT_EQ(g_interrupts, 1);
  PollInterrupt();
  EXPECT_EQ(g_interrupts, 1);
}

TEST_F(HeadlessKeyboardTest, InterruptionWithoutHandlerIsDropped) {
  RaiseInterrupt();
  PollInterrupt();
  SetInterruptHandler([] { ++g_interrupts; });
  PollInterrupt();
  EXPECT_EQ(g_interrupts, 0);
}

}  // namespace
}  // namespace platform
