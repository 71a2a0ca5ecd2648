// The screen and keyboard layer: key codes from keystrokes, the help keys and the help hook,
// the cursor shape, and saving and restoring the whole screen.

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_screen.h"
#include "tests/ui/ui_test_support.h"
#include "ui/key_codes.h"
#include "ui/screen_keyboard.h"

namespace {

using ui_test::Capture;
using ui_test::HeadlessTest;

// A function-local static, so the recorded keys outlive each hook call; SetUp empties it before
// every test.
std::vector<ui::KeyCode>& HookCalls() {
  static std::vector<ui::KeyCode> calls;
  return calls;
}
// Stands in for the help handler and records every key it receives, so a test can tell which keys
// ReadKey passed on instead of returning them.
void RecordingHook(ui::KeyCode key) {
  HookCalls().push_back(key);
}

class ScreenKeyboardTest : public HeadlessTest {
 protected:
  // The base SetUp brings up a fresh user interface first; only after that are the call list
  // emptied and the recording hook installed.
  void SetUp() override {
    HeadlessTest::SetUp();
    HookCalls().clear();
    ui::HelpHook() = RecordingHook;
  }
};

struct KeystrokeCase {
  uint8_t character;
  uint8_t scan;
  ui::KeyCode expected;
};

// Each keystroke is a character byte plus a scan byte: a character of 0x00 or 0xE0 with a non-zero
// scan gives the same extended key code, while 0xE0 with scan 0 stays the typed character 0xE0.
TEST_F(ScreenKeyboardTest, KeystrokesBecomeKeyCodes) {
  const KeystrokeCase cases[] = {
      {'a', 0x1E, 0x0061},           // a typed character keeps its code
      {0x0D, 0x1C, ui::kKeyEnter},   //
      {0x00, 0x4B, ui::kKeyLeft},    // keypad Left
      {0xE0, 0x4B, ui::kKeyLeft},    // grey Left of an enhanced keyboard: the same code
      {0xE0, 0x00, 0x00E0},          // the typed character 0xE0
      {0x00, 0x52, ui::kKeyInsert},  //
      {0x81, 0x00, 0x0081},          // a code-page character above 0x7F
  };
  for (const KeystrokeCase& c : cases) {
    platform::HeadlessPushKey({c.character, c.scan});
    EXPECT_EQ(ui::ReadKey(), c.expected)
        << "character " << int{c.character} << " scan " << int{c.scan};
  }
  EXPECT_TRUE(HookCalls().empty());
}

// F1 reaches the hook whatever HelpActive holds; Shift, Ctrl and Alt+F1 reach it only while
// HelpActive is 0. A key taken by the hook reads as kNoKey.
TEST_F(ScreenKeyboardTest, HelpKeysGoToTheHookAndReadAsNoKey) {
  struct Case {
    ui::KeyCode key;
    uint8_t help_active;
    bool to_hook;
  };
  const Case cases[] = {
      {ui::kKeyF1, 0, true},       {ui::kKeyF1, 1, true},     {ui::kKeyShiftF1, 0, true},
      {ui::kKeyShiftF1, 1, false}, {ui::kKeyCtrlF1, 0, true}, {ui::kKeyCtrlF1, 1, false},
      {ui::kKeyAltF1, 0, true},    {ui::kKeyAltF1, 1, false},
  };
  for (const Case& c : cases) {
    // HookCalls accumulates across cases, so it is emptied before each one.
    HookCalls().clear();
    ui::HelpActive() = c.help_active;
    platform::HeadlessPushKeys({c.key});
    const ui::KeyCode got = ui::ReadKey();
    if (c.to_hook) {
      EXPECT_EQ(got, ui::kNoKey) << std::hex << c.key << " active " << int{c.help_active};
      EXPECT_EQ(HookCalls(), std::vector<ui::KeyCode>{c.key});
    } else {
      EXPECT_EQ(got, c.key) << std::hex << c.key;
      EXPECT_TRUE(HookCalls().empty());
    }
  }
}

// KeyWaiting only peeks: asked twice it still sees 'x', and only ReadKey removes it.
TEST_F(ScreenKeyboardTest, KeyWaitingTakesNothing) {
  EXPECT_FALSE(ui::KeyWaiting());
  platform::HeadlessPushKeys({'x'});
  EXPECT_TRUE(ui::KeyWaiting());
  EXPECT_TRUE(ui::KeyWaiting());
  EXPECT_EQ(ui::ReadKey(), 'x');
  EXPECT_FALSE(ui::KeyWaiting());
}

// The shape is remembered exactly as passed. In these cases it shows only when first is below
// last, e.g. 12,15; 15,15 and 15,12 hide it with attribute 0xFFFF.
TEST_F(ScreenKeyboardTest, CursorShapeShowsOrHidesAndIsRememberedAsPassed) {
  struct Case {
    uint8_t first, last;
    bool visible;
  };
  const Case cases[] = {
      {12, 15, true}, {1, 15, true}, {15, 15, false}, {255, 255, false}, {15, 12, false}};
  for (const Case& c : cases) {
    ui::SetCursorShape(c.first, c.last);
    EXPECT_EQ(ui::CursorShape().first, c.first);
    EXPECT_EQ(ui::CursorShape().last, c.last);
    const platform::CursorInfo shown = platform::HeadlessCursorType();
    if (c.visible) {
      EXPECT_EQ(shown.start, c.first);
      EXPECT_EQ(shown.end, c.last);
      EXPECT_NE(shown.attribute, 0xFFFF);
    } else {
      EXPECT_EQ(shown.attribute, 0xFFFF) << int{c.first} << "," << int{c.last};
    }
  }
}

// SaveScreen keeps the cells and cursor position; RestoreScreen puts both back and drops the saved
// copy, leaving saved_cells null.
TEST_F(ScreenKeyboardTest, RestoreScreenPutsBackEveryCellAndTheCursor) {
  ui_test::PaintPattern();
  const ui_test::Screen before = Capture();
  ui::SaveScreen();
  platform::HeadlessClear(0x1F);
  platform::VioSetCurPos(20, 70);
  ui::RestoreScreen();
  EXPECT_EQ(Capture(), before);
  EXPECT_EQ(ui::ScreenKeyboard().saved_cells, nullptr);
  // A second restore without a save changes nothing.
  platform::HeadlessClear(0x1F);
  const ui_test::Screen cleared = Capture();
  ui::RestoreScreen();
  EXPECT_EQ(Capture(), cleared);
}

// The cursor shape is not part of the saved screen, so a shape set after SaveScreen survives
// RestoreScreen.
TEST_F(ScreenKeyboardTest, RestoreLeavesTheCursorShapeAlone) {
  ui::SaveScreen();
  ui::SetCursorShape(12, 15);
  ui::RestoreScreen();
  EXPECT_EQ(platform::HeadlessCursorType().start, 12);
}

}  // namespace
