#pragma once
// Shared by the user-interface and driver tests: a headless screen brought up fresh for every
// test, cell access by 0-based row and column, and key waits that record what the screen showed
// before the next planned keys are given.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless_screen.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "ui/screen_session.h"

namespace ui_test {

// One picture of the 80 x 25 screen and the hardware cursor.
struct Screen {
  std::array<uint8_t, platform::kScreenBytes> cells{};
  uint16_t cursor_row = 0;
  uint16_t cursor_column = 0;
  platform::CursorInfo cursor_type;

  uint8_t Char(int row, int column) const {
    return cells[(row * platform::kScreenColumns + column) * platform::kCellBytes];
  }
  uint8_t Attr(int row, int column) const {
    return cells[(row * platform::kScreenColumns + column) * platform::kCellBytes + 1];
  }
  // count characters from (row, column) as bytes.
  std::string Text(int row, int column, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i)
      s += static_cast<char>(Char(row, column + i));
    return s;
  }
  bool operator==(const Screen& other) const {
    return cells == other.cells && cursor_row == other.cursor_row &&
           cursor_column == other.cursor_column;
  }
};

inline Screen Capture() {
  Screen s;
  uint16_t length = platform::kScreenBytes;
  platform::VioReadCellStr(s.cells.data(), length, 0, 0);
  platform::VioGetCurPos(s.cursor_row, s.cursor_column);
  s.cursor_type = platform::HeadlessCursorType();
  return s;
}

// Fills the screen with a pattern the tests can recognise: letters cycling per cell, the
// attribute changing per row, and the cursor at row 3, column 7.
inline void PaintPattern() {
  for (uint16_t row = 0; row < platform::kScreenRows; ++row) {
    for (uint16_t column = 0; column < platform::kScreenColumns; ++column) {
      const uint8_t cell[2] = {static_cast<uint8_t>('a' + (row + column) % 26),
                               static_cast<uint8_t>(0x07 + row % 5)};
      platform::VioWrtNCell(cell, 1, row, column);
    }
  }
  platform::VioSetCurPos(3, 7);
}

// Key waits. When the program waits for a key and the script is empty, the screen is recorded
// and the next planned batch of keys is given. A wait with nothing planned fails the test and
// answers Esc, so that the code under test can still finish.
struct KeyPlan {
  std::vector<std::vector<uint16_t>> batches;
  std::size_t next = 0;
  std::vector<Screen> screens;
  int unplanned = 0;
};

inline KeyPlan& Plan() {
  static KeyPlan plan;
  return plan;
}

inline void OnStarved() {
  KeyPlan& plan = Plan();
  plan.screens.push_back(Capture());
  if (plan.next < plan.batches.size()) {
    for (uint16_t key : plan.batches[plan.next]) {
      if (key == 0xFFFF) {
        platform::HeadlessPushInterrupt();
      } else {
        platform::HeadlessPushKeys({key});
      }
    }
    ++plan.next;
    return;
  }
  ADD_FAILURE() << "the program waited for a key that the test did not plan";
  if (++plan.unplanned > 50) {
    std::fputs("too many unplanned key waits\n", stderr);
    std::abort();
  }
  platform::HeadlessPushKeys({0x001B});
}

// A planned interruption (Ctrl+C) inside a batch.
inline constexpr uint16_t kInterrupt = 0xFFFF;

// Plans the keys given at each of the following key waits, one batch per wait.
inline void PlanKeyWaits(std::vector<std::vector<uint16_t>> batches) {
  Plan().batches = std::move(batches);
  Plan().next = 0;
  Plan().screens.clear();
  platform::SetHeadlessStarvedHandler(OnStarved);
}

// The screens recorded at the key waits so far.
inline const std::vector<Screen>& WaitScreens() {
  return Plan().screens;
}

// Brings a fresh headless screen and a fresh user interface up around every test.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::VideoOpen(platform::VideoBackend::kHeadless);
    ui::ResetUserInterface();
    platform::Runtime() = platform::RuntimeState{};
    Plan() = KeyPlan{};
    platform::SetHeadlessStarvedHandler(OnStarved);
  }
  void TearDown() override {
    ui::ResetUserInterface();
    platform::SetHeadlessStarvedHandler(nullptr);
    platform::Runtime() = platform::RuntimeState{};
    Plan() = KeyPlan{};
  }
};

}  // namespace ui_test
