// The user interface as a whole: OpenScreen and CloseScreen give the user's screen back, and
// an interruption asks the abort question wherever the program is.

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "platform/headless_screen.h"
#include "tests/ui/ui_test_support.h"
#include "ui/colour_schemes.h"
#include "ui/key_codes.h"
#include "ui/markup_text.h"
#include "ui/message_box.h"
#include "ui/screen_keyboard.h"
#include "ui/screen_session.h"
#include "ui/window.h"
#include "ui/window_text_channel.h"

namespace {

using ui_test::Capture;
using ui_test::kInterrupt;
using ui_test::PlanKeyWaits;
using ui_test::Screen;
using ui_test::WaitScreens;

class ScreenSessionTest : public ui_test::HeadlessTest {};

// Where the abort question stands: 33 + 5 = 38 wide (the text is 33, the buttons 21), 7 high.
constexpr int kQuestionLeft = (82 - 38) / 2 - 1;
constexpr int kQuestionTop = (27 - 7) / 2 - 1;

bool ShowsAbortQuestion(const Screen& s) {
  return s.Text(kQuestionTop + 1, 0, 80).find("Do you want abbort this session ?") !=
         std::string::npos;
}

TEST_F(ScreenSessionTest, CloseScreenGivesBackTheScreenAndTheCursor) {
  ui_test::PaintPattern();
  const Screen before = Capture();
  platform::HeadlessPushKeys({'a', 'b'});
  ui::OpenScreen();
  EXPECT_FALSE(ui::KeyWaiting());  // keys typed before the start are gone
  EXPECT_EQ(platform::HeadlessCursorType().attribute, platform::kCursorHidden);
  EXPECT_EQ(ui::HelpHook(), ui::NoHelp);
  ui::OpenWindow({1, 1, 80, 4}, ui::kStyleFrame, 7);
  ui::OpenWindow({1, 25, 80, 1}, 1, 1);
  ui::OpenWindow({10, 5, 30, 10}, ui::kStyleFrameShadow, 4);
  ui::HideWindow();
  ui::WriteText("over the status line");
  ui::CloseScreen();
  Screen after = Capture();
  EXPECT_EQ(after.cells, before.cells);
  EXPECT_EQ(after.cursor_row, 3);
  EXPECT_EQ(after.cursor_column, 7);
  EXPECT_EQ(ui::CurrentWindow(), nullptr);
  EXPECT_FALSE(ui::ScreenIsOpen());
}

TEST_F(ScreenSessionTest, StandardOutputIsBoundWhileTheScreenIsOpen) {
  ui::OpenScreen();
  ui::OpenWindow({1, 1, 20, 3}, ui::kStylePlain, 2);
  std::cout << "shown" << std::flush;
  EXPECT_EQ(Capture().Text(0, 0, 5), "shown");
  ui::CloseScreen();
  EXPECT_FALSE(ui::TextChannel().bound);
}

TEST_F(ScreenSessionTest, AbortQuestionAnsweredNoOrEscGoesOn) {
  for (uint16_t answer : {uint16_t{'n'}, uint16_t{ui::kKeyEsc}, uint16_t{ui::kKeyEnter}}) {
    ui::ResetUserInterface();
    platform::HeadlessClear(0x07);
    ui::OpenScreen();
    PlanKeyWaits({{kInterrupt}, {answer}, {'y'}});
    EXPECT_EQ(ui::MessageBox(8, "Error", "first box", ui::YesNoButtons(), 1), 0);
    ASSERT_EQ(WaitScreens().size(), 3u);
    const Screen& question = WaitScreens()[1];
    EXPECT_TRUE(ShowsAbortQuestion(question));
    // Scheme 3, no title, No selected.
    EXPECT_EQ(question.Char(kQuestionTop, kQuestionLeft + 20), ui::kFrameHorizontal);
    EXPECT_EQ(question.Attr(kQuestionTop + 1, kQuestionLeft + 5), 0x70);
    EXPECT_NE(question.Text(kQuestionTop + 3, 0, 80).find("  Yes  \xDC     No  "),
              std::string::npos);
    // Back in the first box: the question is gone.
    EXPECT_FALSE(ShowsAbortQuestion(WaitScreens()[2]));
    ui::CloseScreen();
  }
}

TEST_F(ScreenSessionTest, InterruptedWorkGoesOnInTheSameWindow) {
  ui::OpenScreen();
  ui::OpenWindow({1, 1, 40, 5}, ui::kStylePlain, 2);
  ui::OpenWindow({1, 10, 40, 5}, ui::kStylePlain, 4);
  ui::SelectWindow(1);
  ui::Window* first = ui::CurrentWindow();
  PlanKeyWaits({{'n'}});
  platform::RaiseInterrupt();  // reaches the question at the next video call
  ui::WriteText("still here");
  EXPECT_EQ(WaitScreens().size(), 1u);
  EXPECT_TRUE(ShowsAbortQuestion(WaitScreens()[0]));
  EXPECT_EQ(ui::CurrentWindow(), first);
  EXPECT_EQ(Capture().Text(0, 0, 10), "still here");
  ui::CloseScreen();
}

// What a window operation leaves behind: the screen and the window list.
struct WindowsAfter {
  Screen screen;
  std::vector<int> hidden;  // per window in the list
  int current = 0;          // 1-based position of the current window in the list, 0 for none

  bool operator==(const WindowsAfter&) const = default;
};

void NoWindowOperation() {}
void OpenBox() {
  ui::OpenWindow({30, 12, 40, 10}, ui::kStyleFrameShadow, 4);
}
void OpenPlainWindow() {
  ui::OpenWindow({50, 3, 20, 6}, ui::kStylePlain, 1);
}
void OpenAndHideBox() {
  OpenBox();
  ui::HideWindow();
}

WindowsAfter TakeWindowsAfter() {
  WindowsAfter after{Capture(), {}, 0};
  for (const ui::Window* w = ui::Windows().first; w != nullptr; w = w->next) {
    after.hidden.push_back(w->hidden);
    if (w == ui::CurrentWindow()) after.current = static_cast<int>(after.hidden.size());
  }
  return after;
}

// Drawing is re-entrant: every video call may ask the abort question, which opens its box over
// whatever is on the screen and closes it again before the call goes on. Each window operation
// is interrupted at every one of its video calls in turn and the question answered No; the
// screen, the window list and the current window end as without the interruption, and closing
// the screen still gives back the screen from before.
TEST_F(ScreenSessionTest, InterruptedAtAnyVideoCallOfOpeningOrClosingAWindow) {
  struct Case {
    const char* what;
    void (*before)();
    void (*operation)();
  };
  const Case cases[] = {
      {"open a framed window with a shadow", NoWindowOperation, OpenBox},
      {"open a plain window", NoWindowOperation, OpenPlainWindow},
      {"close a window", OpenBox, ui::CloseWindow},
      {"hide a window", OpenBox, ui::HideWindow},
      {"show a hidden window again", OpenAndHideBox, ui::ReshowWindow},
  };
  for (const Case& c : cases) {
    auto set_up = [&c] {
      ui::ResetUserInterface();
      platform::HeadlessResetKeyboard();
      ui_test::PaintPattern();
      const Screen pattern = Capture();
      ui::OpenScreen();
      ui::OpenWindow({1, 1, 60, 20}, ui::kStyleFrame, 7);
      ui::WriteText("the body window");
      c.before();
      return pattern;
    };
    set_up();
    c.operation();
    const WindowsAfter expected = TakeWindowsAfter();

    int interrupted = 0;
    for (uint32_t call = 1;; ++call) {
      const Screen pattern = set_up();
      PlanKeyWaits({{'n'}});
      platform::HeadlessInterruptAtVideoCall(call);
      c.operation();
      platform::HeadlessInterruptAtVideoCall(0);
      if (WaitScreens().empty()) break;  // the operation makes fewer video calls
      ++interrupted;
      ASSERT_EQ(WaitScreens().size(), 1u) << c.what << ", video call " << call;
      EXPECT_TRUE(ShowsAbortQuestion(WaitScreens()[0])) << c.what << ", video call " << call;
      EXPECT_TRUE(TakeWindowsAfter() == expected) << c.what << ", video call " << call;
      ui::CloseScreen();
      EXPECT_EQ(Capture().cells, pattern.cells) << c.what << ", video call " << call;
    }
    EXPECT_GE(interrupted, 1) << c.what;
  }
}

TEST_F(ScreenSessionTest, ReplacedAbortQuestionIsAsked) {
  ui::SetUiText(ui::UiTexts().abort_question, "\x03Really stop?");
  ui::OpenScreen();
  PlanKeyWaits({{kInterrupt}, {'n'}, {ui::kKeyEnter}});
  ui::MessageBox(4, "", "x", ui::OkButtons(), 0);
  ASSERT_GE(WaitScreens().size(), 2u);
  bool found = false;
  for (int row = 0; row < 25; ++row) {
    found |= WaitScreens()[1].Text(row, 0, 80).find("Really stop?") != std::string::npos;
  }
  EXPECT_TRUE(found);
  ui::CloseScreen();
}

// Yes ends the run through the exit chain with exit code 0; an exit procedure standing in for
// the program's exit handler closes the screen and reports what it sees.
void ReportingExitProc() {
  ui::CloseScreen();
  const Screen s = Capture();
  std::fprintf(stderr, "closed: row0=%s cursor=%d,%d\n", s.Text(0, 0, 6).c_str(), s.cursor_row,
               s.cursor_column);
}

TEST_F(ScreenSessionTest, AbortQuestionAnsweredYesEndsTheRunWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child runs only this test
  auto run = [] {
    ui_test::PaintPattern();
    ui::OpenScreen();
    platform::Runtime().exit_proc = ReportingExitProc;
    ui::OpenWindow({1, 1, 80, 25}, ui::kStylePlain, 2);
    PlanKeyWaits({{kInterrupt}, {'y'}});
    ui::MessageBox(8, "Error", "waiting", ui::OkButtons(), 0);
    std::fputs("the run went on\n", stderr);
    std::exit(3);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "closed: row0=abcdef cursor=3,7");
}

}  // namespace
