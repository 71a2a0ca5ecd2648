// Section ButDef: the button labels, the user interface's texts and the install screens' texts
// it replaces, with their cuts, and a box drawn with the replaced labels.

#include <gtest/gtest.h>

#include <string>

#include "driver/button_definitions.h"
#include "tests/control/control_test_util.h"
#include "tests/ui/ui_test_support.h"
#include "ui/buttons.h"
#include "ui/key_codes.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace {

using ui_test::PlanKeyWaits;
using ui_test::WaitScreens;

// Each test loads a ButDef section into state that lives beyond the test, so the fixture's
// teardown puts the driver's texts back before the base teardown runs.
class ButtonDefinitionsTest : public ui_test::HeadlessTest {
 protected:
  void TearDown() override {
    // LoadButtonDefinitions writes help_missing, toggle_off and toggle_on into the driver texts;
    // without this reset a later test would start with the previous test's strings.
    driver::ResetDriverTexts();
    HeadlessTest::TearDown();
  }
};

TEST_F(ButtonDefinitionsTest, ReplacesLabelsAndTextsInOrder) {
  // The fields come in a fixed order: width, label and hot key for each of yes, no and cancel,
  // then the abort question, help title, no-help text, help-missing text, toggle-off and
  // toggle-on. A label in ( ) or [ ] may hold blanks, and a hot key may be decimal (74 is 'J') or
  // $-hex ($4e is 'N').
  control_test::UseControlText(
      "2.11-00-INST\r\n"
      "{Logo} 1 (not read)\r\n"
      "{ButDef}\r\n"
      "  5 (~J~a) 74            ; Yes\r\n"
      "  6 [ ~N~ein ] $4e       ; No: blanks inside a group stay\r\n"
      "  x (Abbrechen-und-noch-viel-mehr-Text) 65\r\n"
      "  (^CWirklich abbrechen?)\r\n"
      "  Hilfe-zum-Installationsprogramm\r\n"
      "  (^C~Keine Hilfe)\r\n"
      "  (Hier gibt es keine Hilfe.)\r\n"
      "  (  aus  )\r\n"
      "  (eingeschaltet-und-dazu-sehr-lang)\r\n");
  driver::LoadButtonDefinitions();
  const ui::ButtonsState& b = ui::Buttons();
  EXPECT_EQ(b.yes.width, 5);
  EXPECT_EQ(std::string(b.yes.label.data()), "~J~a");
  // The hot key comes from the number after the label, not from the ~J~ marking inside it.
  EXPECT_EQ(b.yes.hot_key, 'J');
  EXPECT_EQ(std::string(b.no.label.data()), " ~N~ein ");
  EXPECT_EQ(b.no.hot_key, 0x4E);
  EXPECT_EQ(b.cancel.width, 20);  // not a number: 0, and then as wide as its label
  EXPECT_EQ(std::string(b.cancel.label.data()), "Abbrechen-und-noch-v");  // cut to 20
  EXPECT_EQ(b.cancel.hot_key, 'A');
  EXPECT_EQ(std::string(b.ok.label.data()), "  ~O~K  ");  // OK keeps its own
  // The two characters ^C in the section become the single byte 0x03 in the stored text.
  EXPECT_EQ(std::string(ui::UiTexts().abort_question.data()), "\x03Wirklich abbrechen?");
  EXPECT_EQ(ui::UiTexts().help_title.str(), "Hilfe-zum-Installati");  // cut to 20
  EXPECT_EQ(std::string(ui::UiTexts().no_help_text.data()), "\x03~Keine Hilfe");
  EXPECT_EQ(std::string(driver::DriverTexts().help_missing.data()), "Hier gibt es keine Hilfe.");
  EXPECT_EQ(driver::DriverTexts().toggle_off.str(), "  aus  ");
  EXPECT_EQ(driver::DriverTexts().toggle_on.str(), "eingeschaltet-und-dazu-se");  // cut to 25
  // toggle_on is exactly kToggleTextLength long after the cut, so the cut length and the constant
  // agree.
  EXPECT_EQ(driver::DriverTexts().toggle_on.size(), driver::kToggleTextLength);
}

TEST_F(ButtonDefinitionsTest, ReplacedButtonsAreWhatBoxesShowAndAnswer) {
  // Everything here sits on one line with no parentheses, so fields are split at blanks only where
  // they are not inside [ ]. The abort question is the lone "x" after "65", and "Hilfe" is the
  // help title.
  control_test::UseControlText(
      "2.11-00-INST\r\n{ButDef} 4 ~J~a 74 6 [ ~N~ein ] 78 8 ~A~bbruch 65 x Hilfe x x x x\r\n");
  driver::LoadButtonDefinitions();
  // The planned key is a lowercase 'j' while the yes hot key is 74 ('J'), and the box still
  // answers 0, the index of the first button.
  PlanKeyWaits({{'j'}});
  EXPECT_EQ(ui::MessageBox(3, "", "Weiter?", ui::YesNoButtons(), 1), 0);
  // WaitScreens()[0] is the screen as it stood at the first key wait. Row 12, read across all 80
  // columns, is where the button row is expected.
  const std::string row = WaitScreens()[0].Text(12, 0, 80);
  EXPECT_NE(row.find("Ja"), std::string::npos);
  EXPECT_NE(row.find(" Nein "), std::string::npos);
}

TEST_F(ButtonDefinitionsTest, ShortSectionLeavesTheRestEmpty) {
  // The text stops after the yes button with no line end, so every later field gets width 0 or an
  // empty string.
  control_test::UseControlText("2.11-00-INST\r\n{ButDef} 7 (  ~Y~es  ) 89");
  driver::LoadButtonDefinitions();
  EXPECT_EQ(ui::Buttons().yes.width, 7);
  EXPECT_EQ(ui::Buttons().no.width, 0);
  EXPECT_EQ(std::string(ui::Buttons().no.label.data()), "");
  EXPECT_EQ(std::string(ui::UiTexts().abort_question.data()), "");
  EXPECT_TRUE(driver::DriverTexts().toggle_on.empty());
}

// Button widths beyond what a box can hold: the buttons stay inside the box's frame, and closing
// the box leaves nothing behind.
TEST_F(ButtonDefinitionsTest, WidthsAreBoundByWhatABoxHolds) {
  // The widths cover one more than the 20-column label cut, far too wide, the 16-bit extremes,
  // zero, and a negative.
  for (const char* width : {"100", "32767", "21", "0", "-5", "-32768"}) {
    SCOPED_TRACE(width);
    // The whole interface is reset on each pass, so the buttons and texts from the previous width
    // cannot carry into this one.
    ui::ResetUserInterface();
    const std::string w = width;
    control_test::UseControlText("2.11-00-INST\r\n{ButDef} " + w + " (  ~Y~es  ) 89 " + w +
                                 " (  ~N~o  ) 78 " + w + " ( ~C~ancel ) 67 x Help x x x x\r\n");
    driver::LoadButtonDefinitions();
    // A known pattern on screen first, so any cell that the box leaves changed after closing
    // differs from the capture.
    ui_test::PaintPattern();
    const ui_test::Screen before = ui_test::Capture();
    PlanKeyWaits({{ui::kKeyEsc}});
    EXPECT_EQ(ui::MessageBox(3, "", "Go on?", ui::YesNoCancelButtons(), 0), -1);
    const ui_test::Screen& s = WaitScreens()[0];
    // The box: its frame from the top-left to the bottom-right corner, and its shadow.
    int top = -1, left = -1, bottom = -1, right = -1;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        // The first top-left corner in row-major order fixes top and left; the bottom-right is
        // whichever one is found last.
        if (s.Char(row, column) == ui::kFrameTopLeft && top < 0) {
          top = row;
          left = column;
        }
        if (s.Char(row, column) == ui::kFrameBottomRight) {
          bottom = row;
          right = column;
        }
      }
    }
    ASSERT_GE(top, 0);
    ASSERT_GT(bottom, top);
    ASSERT_GT(right, left);
    for (int column = left + 1; column < right; ++column) {
      EXPECT_EQ(s.Char(top, column), ui::kFrameHorizontal) << column;
      EXPECT_EQ(s.Char(bottom, column), ui::kFrameHorizontal) << column;
    }
    for (int row = top + 1; row < bottom; ++row) {
      EXPECT_EQ(s.Char(row, left), ui::kFrameVertical) << row;
      EXPECT_EQ(s.Char(row, right), ui::kFrameVertical) << row;
    }
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const bool in_box =
            row >= top && row <= bottom + 1 && column >= left && column <= right + 1;
        if (in_box) continue;
        EXPECT_EQ(s.Char(row, column), before.Char(row, column)) << row << "," << column;
      }
    }
    // After Esc closes the box (answer -1), the full screen must equal the capture taken before it
    // opened.
    EXPECT_EQ(ui_test::Capture(), before) << "the box leaves nothing behind";
  }
}

}  // namespace
