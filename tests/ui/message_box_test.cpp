// Message boxes and buttons: size and placement, the exact cells of an error box, the keys of
// the button row, timed and open boxes, and the box's own help.

#include <gtest/gtest.h>

#include <utility>

#include "platform/headless_screen.h"
#include "tests/ui/ui_test_support.h"
#include "ui/buttons.h"
#include "ui/colour_schemes.h"
#include "ui/key_codes.h"
#include "ui/markup_text.h"
#include "ui/message_box.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace {

using ui_test::Capture;
using ui_test::PlanKeyWaits;
using ui_test::Screen;
using ui_test::WaitScreens;

class MessageBoxTest : public ui_test::HeadlessTest {};

void SomeHook(ui::KeyCode) {}

TEST_F(MessageBoxTest, ErrorBoxCellByCell) {
  ui_test::PaintPattern();
  const Screen before = Capture();
  PlanKeyWaits({{ui::kKeyEnter}});
  EXPECT_EQ(ui::MessageBox(8, "Error",
                           "\x03"
                           "Can't read helpfile.",
                           ui::OkButtons(), 0),
            0);
  ASSERT_EQ(WaitScreens().size(), 1u);
  const Screen& s = WaitScreens()[0];
  // 25 x 7 at 1-based column 28, row 10: offsets count from 0-based column 27, row 9.
  auto ch = [&](int x, int y) { return s.Char(9 + y, 27 + x); };
  auto at = [&](int x, int y) { return s.Attr(9 + y, 27 + x); };
  EXPECT_EQ(ch(0, 0), ui::kFrameTopLeft);
  EXPECT_EQ(ch(23, 0), ui::kFrameTopRight);
  EXPECT_EQ(ch(0, 5), ui::kFrameBottomLeft);
  EXPECT_EQ(ch(23, 5), ui::kFrameBottomRight);
  // The title with its blanks at offset columns 8 to 14 of the top line, in A4.
  EXPECT_EQ(s.Text(9, 27 + 7, 9), "\xCD Error \xCD");
  for (int x = 8; x <= 14; ++x)
    EXPECT_EQ(at(x, 0), 0x4F);
  // The text centred in offset columns 2 to 21 of row 1, in A0.
  EXPECT_EQ(s.Text(10, 27 + 1, 22), " Can't read helpfile. ");
  for (int x = 2; x <= 21; ++x)
    EXPECT_EQ(at(x, 1), 0x4E);
  EXPECT_EQ(at(1, 1), 0x47);  // the inside of the frame is A2
  // The OK button at offset column 9 of row 3, selected: label A2, hot letter A3.
  EXPECT_EQ(s.Text(12, 27 + 9, 6), "  OK  ");
  EXPECT_EQ(at(9, 3), 0x2F);
  EXPECT_EQ(at(11, 3), 0x2E);
  EXPECT_EQ(at(12, 3), 0x2F);
  // Its shadow: a half block at column 15 and half blocks under it in row 4, columns 10 to 15,
  // black on the box's background.
  EXPECT_EQ(ch(15, 3), ui::kButtonShadowSide);
  EXPECT_EQ(at(15, 3), 0x40);
  for (int x = 10; x <= 15; ++x) {
    EXPECT_EQ(ch(x, 4), ui::kButtonShadowBelow) << x;
    EXPECT_EQ(at(x, 4), 0x40) << x;
  }
  EXPECT_EQ(ch(9, 4), ' ');
  // The box's shadow: column 24 rows 1 to 6 and row 6 columns 1 to 24.
  for (int y = 1; y <= 6; ++y)
    EXPECT_EQ(at(24, y), ui::kShadowAttribute) << y;
  for (int x = 1; x <= 24; ++x)
    EXPECT_EQ(at(x, 6), ui::kShadowAttribute) << x;
  EXPECT_NE(at(0, 6), ui::kShadowAttribute);
  // Closed again: the screen as before.
  EXPECT_EQ(Capture(), before);
}

TEST_F(MessageBoxTest, SizeFollowsTheTextAndTheButtons) {
  struct Case {
    const char* text;
    bool ok_button;
    int width, height;
  };
  const ui::ButtonSet ok = ui::OkButtons();
  const Case cases[] = {
      {"", true, 15, 7},  // the button row is the widest line
      {"", false, 5, 4},
      {"\x03"
       "Can't read helpfile.",
       true, 25, 7},
      {"ab\r\nabcd\r\nx", false, 9, 6},  // the widest line, one row per LF
      {"~a~\x7F\xED"
       "b",
       false, 7, 4},            // toggles take no cell
      {"a\nbcd", false, 9, 5},  // only CR starts a new line width
      {"\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n", true, 15,
       20},  // cut at 20 rows
  };
  for (const Case& c : cases) {
    const ui::BoxSize size = ui::MeasureMessageBox(c.text, c.ok_button ? &ok : nullptr);
    EXPECT_EQ(size.width, c.width) << c.text;
    EXPECT_EQ(size.height, c.height) << c.text;
  }
  const std::string wide(100, 'w');
  EXPECT_EQ(ui::MeasureMessageBox(wide.c_str(), nullptr).width, ui::kMaxBoxWidth);
}

TEST_F(MessageBoxTest, ButtonRowKeys) {
  struct Case {
    std::vector<uint16_t> keys;
    int16_t expected;
  };
  const Case cases[] = {
      {{'y'}, 0},
      {{'Y'}, 0},
      {{'n'}, 1},
      {{ui::kKeyEsc}, -1},
      {{ui::kKeyEnter}, 1},  // the default
      {{ui::kKeyLeft, ui::kKeyEnter}, 0},
      {{ui::kKeyLeft, ui::kKeyLeft, ui::kKeyEnter}, 1},  // below the first: the last
      {{ui::kKeyTab, ui::kKeyEnter}, 0},                 // past the last: the first
      {{ui::kKeyRight, ui::kKeyRight, ui::kKeyEnter}, 1},
      {{'x', ui::kKeyUp, ui::kKeyEnter}, 1},  // keys that match nothing change nothing
  };
  for (const Case& c : cases) {
    PlanKeyWaits({c.keys});
    EXPECT_EQ(ui::MessageBox(3, "", "Sure?", ui::YesNoButtons(), 1), c.expected)
        << "first key " << std::hex << c.keys[0];
  }
}

TEST_F(MessageBoxTest, EmptyButtonSetStillWaitsForEnterOrEsc) {
  // A set whose first entry is the end mark is still a set: the box is sized for a button row
  // (1 + 6 rows), shows none, and Enter takes the default, Esc gives -1; it is no notice.
  const ui::ButtonSet none = {nullptr};
  for (const auto& [key, expected] : {std::pair<uint16_t, int16_t>{ui::kKeyEnter, 2},
                                      std::pair<uint16_t, int16_t>{ui::kKeyEsc, -1}}) {
    PlanKeyWaits({{'x', key}});
    EXPECT_EQ(ui::MessageBox(3, "", "x", none, 2), expected);
    EXPECT_EQ(WaitScreens().size(), 1u);
    EXPECT_EQ(ui::CurrentWindow(), nullptr);
  }
  EXPECT_EQ(ui::MeasureMessageBox("x", &none).height, 7);
}

TEST_F(MessageBoxTest, DefaultButtonIsDrawnSelected) {
  PlanKeyWaits({{ui::kKeyEsc}});
  ui::MessageBox(3, "", "Sure?", ui::YesNoButtons(), 1);
  const Screen& s = WaitScreens()[0];
  // Box 22 wide: the buttons start at (22 - (21 - 4)) div 2 = 2 from its left edge (column 29).
  const int left = (82 - 22) / 2 - 1;
  const int row = (27 - 7) / 2 - 1 + 3;
  EXPECT_EQ(s.Text(row, left + 2, 7), "  Yes  ");
  EXPECT_EQ(s.Attr(row, left + 2), 0x20);  // Yes: not selected
  EXPECT_EQ(s.Attr(row, left + 4), 0x21);  // its hot letter
  EXPECT_EQ(s.Text(row, left + 2 + 7 + 4, 6), "  No  ");
  EXPECT_EQ(s.Attr(row, left + 13), 0x2F);  // No: selected
  EXPECT_EQ(s.Attr(row, left + 15), 0x2E);
}

TEST_F(MessageBoxTest, SeveralMatchingHotKeysTakeTheLast) {
  ui::ButtonSet set = ui::YesNoCancelButtons();
  ui::Buttons().cancel.hot_key = 'Y';
  PlanKeyWaits({{'y'}});
  EXPECT_EQ(ui::MessageBox(3, "", "?", set, 0), 2);
}

TEST_F(MessageBoxTest, TimedBoxShowsForItsTimeAndSwallowsTypedKeys) {
  const uint64_t start = platform::HeadlessClockMs();
  platform::HeadlessPushKeys({'a', 'b', ui::kKeyEnter});
  ui::MessageBox(4, "Note", "wait", nullptr, 1000);
  EXPECT_GE(platform::HeadlessClockMs() - start, 1000u);
  EXPECT_FALSE(ui::KeyWaiting());
  EXPECT_EQ(ui::CurrentWindow(), nullptr);
}

TEST_F(MessageBoxTest, F1AmongSwallowedKeysShowsNoHelpAfterTheTimedBox) {
  ui::HelpHook() = SomeHook;
  platform::HeadlessPushKeys({ui::kKeyF1});
  PlanKeyWaits({{ui::kKeyEnter}});
  ui::MessageBox(4, "Note",
                 "\x03"
                 "timed",
                 nullptr, 1000);
  ASSERT_EQ(WaitScreens().size(), 1u);
  const Screen& s = WaitScreens()[0];
  // Only the help box is up (the timed box "timed" is closed): its title and text.
  const std::string row = s.Text(11, 0, 80);
  EXPECT_NE(s.Text(9, 0, 80).find(" Help "), std::string::npos);
  EXPECT_NE(s.Text(10, 0, 80).find("No help available"), std::string::npos);
  EXPECT_EQ(s.Text(10, 0, 80).find("timed"), std::string::npos);
  EXPECT_EQ(ui::HelpHook(), SomeHook);
}

TEST_F(MessageBoxTest, BoxWithoutTimeStaysOpenAsTheCurrentWindow) {
  const Screen before = Capture();
  ui::MessageBox(3, "", "working", nullptr, 0);
  ASSERT_NE(ui::CurrentWindow(), nullptr);
  ui::SetCursor(1, 1);
  ui::WriteText("WORKING");
  const Screen s = Capture();
  const int left = (82 - 12) / 2 - 1;
  EXPECT_EQ(s.Text((27 - 4) / 2 - 1 + 1, left + 1, 7), "WORKING");
  ui::CloseWindow();
  EXPECT_EQ(Capture(), before);
}

TEST_F(MessageBoxTest, F1InsideABoxShowsTheNoHelpBoxAndReturnsToTheSameSelection) {
  ui::HelpHook() = SomeHook;
  ui::HelpActive() = 1;
  PlanKeyWaits({{ui::kKeyRight, ui::kKeyF1}, {ui::kKeyEnter}, {ui::kKeyEnter}});
  EXPECT_EQ(ui::MessageBox(3, "", "Sure?", ui::YesNoButtons(), 0), 1);
  ASSERT_EQ(WaitScreens().size(), 3u);
  const Screen& help = WaitScreens()[1];
  // The help box: scheme 4, 22 x 7 ("No help available" is 17 wide), title "Help" in A4.
  const int left = (82 - 22) / 2 - 1;
  const int top = (27 - 7) / 2 - 1;
  EXPECT_EQ(help.Text(top, left + 7, 6), " Help ");
  EXPECT_EQ(help.Attr(top, left + 8), 0x3F);
  EXPECT_EQ(help.Text(top + 1, left + 2, 17), "No help available");
  for (int x = 2; x < 19; ++x)
    EXPECT_EQ(help.Attr(top + 1, left + x), 0x3E) << x;  // all A1
  EXPECT_EQ(help.Text(top + 3, left + 8, 6), "  OK  ");
  // Back in the first box, No is still selected.
  const Screen& again = WaitScreens()[2];
  EXPECT_EQ(again.Text(top + 3, left + 13, 6), "  No  ");
  EXPECT_EQ(again.Attr(top + 3, left + 13), 0x2F);
  // The hook and the flag come back.
  EXPECT_EQ(ui::HelpHook(), SomeHook);
  EXPECT_EQ(ui::HelpActive(), 1);
}

TEST_F(MessageBoxTest, ShiftF1InsideABoxReachesNoHelpEvenOverTheHelpScreen) {
  ui::HelpActive() = 1;  // the help screen is up under the box
  PlanKeyWaits({{ui::kKeyShiftF1}, {ui::kKeyEnter}, {ui::kKeyEsc}});
  EXPECT_EQ(ui::MessageBox(3, "", "Sure?", ui::YesNoButtons(), 0), -1);
  ASSERT_EQ(WaitScreens().size(), 3u);
  EXPECT_NE(WaitScreens()[1].Text(10, 0, 80).find("No help available"), std::string::npos);
}

TEST_F(MessageBoxTest, LongTitleWrapsBelowTheTopLine) {
  PlanKeyWaits({{ui::kKeyEnter}});
  ui::MessageBox(8, "A title far too wide", "x", ui::OkButtons(), 0);
  const Screen& s = WaitScreens()[0];
  // Box 15 wide: inner width 12; the title's first 12 cells on the top line, the rest on the
  // first text row, where the text then starts over it.
  const int left = (82 - 15) / 2 - 1;
  const int top = (27 - 7) / 2 - 1;
  EXPECT_EQ(s.Text(top, left + 1, 12), " A title far");
  EXPECT_EQ(s.Text(top + 1, left + 1, 10), "xtoo wide ");
}

TEST_F(MessageBoxTest, ButtonLabelsAreCutToTwentyCharacters) {
  ui::Button b;
  ui::SetButtonLabel(b, "0123456789012345678901234");
  EXPECT_EQ(std::string(b.label.data()), "01234567890123456789");
  EXPECT_EQ(b.label[ui::kButtonLabelCharacters], '\0');
}

}  // namespace
