// The input line: the proposal rule, editing keys, filters, insert and overwrite mode, Esc,
// the path rule, sideways scrolling and the colours while and after editing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_screen.h"
#include "tests/ui/ui_test_support.h"
#include "ui/colour_schemes.h"
#include "ui/edit_line.h"
#include "ui/key_codes.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace {

using ui_test::Capture;
using ui_test::PlanKeyWaits;
using ui_test::Screen;
using ui_test::WaitScreens;

class EditLineTest : public ui_test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // A form window: text area 60 x 5 from 0-based screen column 5, row 5.
    ui::OpenWindow({5, 5, 63, 8}, ui::kStyleFrameShadow, ui::kSchemeTitle);
  }
  // Runs EditLine at offset (2, 2) with the keys (Enter is added) and returns its text.
  std::string Edit(const std::string& initial, const std::vector<uint16_t>& keys, uint16_t size,
                   uint8_t options) {
    std::vector<uint16_t> with_enter = keys;
    with_enter.push_back(ui::kKeyEnter);
    PlanKeyWaits({with_enter});
    return ui::EditLine(2, 2, os::ShortString(initial), size, options).str();
  }
};

struct EditCase {
  const char* name;
  std::string initial;
  std::vector<uint16_t> keys;
  uint16_t size;
  uint8_t options;
  std::string expected;
};

TEST_F(EditLineTest, KeySequences) {
  const uint16_t path_size = ui::EditSize(80, 30);
  const EditCase cases[] = {
      {"typing first replaces the proposal", "C:\\TOOLS\\", {'d'}, path_size, 0x01, "D"},
      {"a cursor key first keeps it",
       "C:\\TOOLS\\",
       {ui::kKeyLeft, 'd'},
       path_size,
       0x01,
       "C:\\TOOLSD\\"},
      {"Enter first keeps it", "C:\\TOOLS\\", {}, path_size, 0x03, "C:\\TOOLS\\"},
      {"path rule adds a backslash", "C:\\TOOLS", {}, path_size, 0x02, "C:\\TOOLS\\"},
      {"path rule leaves an empty text", "C:\\TOOLS", {ui::kKeyDelete}, path_size, 0x02, ""},
      {"Delete first empties the field", "ABC", {ui::kKeyDelete, 'x'}, path_size, 0, "x"},
      {"Delete later deletes at the cursor",
       "ABC",
       {ui::kKeyHome, ui::kKeyDelete},
       path_size,
       0,
       "BC"},
      {"Backspace", "ABC", {ui::kKeyBackspace, ui::kKeyBackspace}, path_size, 0, "A"},
      {"Backspace at the start does nothing",
       "ABC",
       {ui::kKeyHome, ui::kKeyBackspace},
       path_size,
       0,
       "ABC"},
      {"Ctrl+T cuts to the end",
       "ABCDEF",
       {ui::kKeyLeft, ui::kKeyLeft, ui::kKeyLeft, 0x0014},
       path_size,
       0,
       "ABC"},
      {"Home then typing inserts at the start", "BC", {ui::kKeyHome, 'a'}, path_size, 0x01, "ABC"},
      {"End after Home", "BC", {ui::kKeyHome, ui::kKeyEnd, 'd'}, path_size, 0, "BCd"},
      {"Right stops at the end", "AB", {ui::kKeyRight, ui::kKeyRight, 'c'}, path_size, 0, "ABc"},
      {"Up and Down do nothing", "AB", {ui::kKeyUp, ui::kKeyDown, 'c'}, path_size, 0, "ABc"},
      {"digits filter refuses a letter", "12", {ui::kKeyEnd, 'a', '3'}, path_size, 0x04, "123"},
      {"a refused first key has emptied the field", "12", {'a'}, path_size, 0x04, ""},
      {"0x08 takes . / digits :", "", {'.', '/', '5', ':', '*', 'x'}, path_size, 0x08, "./5:"},
      {"0x10 also takes * and ?", "", {'*', '?', '1', 'x'}, path_size, 0x10, "*?1"},
      {"0x20 takes digits and :", "", {'1', ':', '.', '/'}, path_size, 0x20, "1:"},
      {"0x04 wins over 0x10", "", {'1', '*'}, path_size, 0x14, "1"},
      {"without a filter any character", "", {' ', 0x81, '~'}, path_size, 0, " \x81~"},
      {"full text refuses insertion",
       "ABCDEFGH",
       {ui::kKeyHome, 'x'},
       ui::EditSize(8, 0),
       0,
       "ABCDEFGH"},
      {"Esc first leaves with the initial text", "KEEP", {ui::kKeyEsc, 'x'}, path_size, 0, "KEEP"},
      {"Esc after a change restores and goes on",
       "KEEP",
       {'x', ui::kKeyEsc, 'Z'},
       path_size,
       0,
       "KEEPZ"},
      {"second Esc leaves",
       "KEEP",
       {ui::kKeyDelete, ui::kKeyEsc, ui::kKeyEsc},
       path_size,
       0,
       "KEEP"},
      {"Esc applies the path rule", "C:\\X", {ui::kKeyEsc}, path_size, 0x02, "C:\\X\\"},
      {"help key is no key: the proposal still stands",
       "OLD",
       {ui::kKeyF1, 'n'},
       path_size,
       0,
       "n"},
  };
  for (const EditCase& c : cases) {
    ui::ResetEditLine();
    // Keys after the leaving key stay in the script; drop them between cases.
    platform::HeadlessResetKeyboard();
    EXPECT_EQ(Edit(c.initial, c.keys, c.size, c.options), c.expected) << c.name;
  }
}

TEST_F(EditLineTest, OverwriteModeReplacesAndStopsAtTheMaximum) {
  const uint16_t size = ui::EditSize(8, 0);
  EXPECT_EQ(
      Edit("ABCDEFGH", {ui::kKeyInsert, ui::kKeyHome, ui::kKeyRight, ui::kKeyRight, 'x'}, size, 0),
      "ABxDEFGH");
  // The mode is kept for the next field: overwrite at the end of a full text refuses.
  EXPECT_FALSE(ui::EditLineSettings().insert_mode);
  EXPECT_EQ(Edit("ABCDEFGH", {ui::kKeyEnd, 'x'}, size, 0), "ABCDEFGH");
  // Below the maximum, overwriting at the end appends.
  EXPECT_EQ(Edit("ABC", {ui::kKeyEnd, 'd'}, size, 0), "ABCd");
}

TEST_F(EditLineTest, CursorShapeFollowsTheModeAndIsHiddenOnLeaving) {
  PlanKeyWaits({{ui::kKeyInsert}, {ui::kKeyEnter}});
  ui::EditLine(2, 2, "X", ui::EditSize(10, 0), 0);
  ASSERT_EQ(WaitScreens().size(), 2u);
  EXPECT_EQ(WaitScreens()[0].cursor_type.start, ui::kInsertCursorFirst);
  EXPECT_EQ(WaitScreens()[1].cursor_type.start, ui::kOverwriteCursorFirst);
  EXPECT_EQ(ui::CursorShape().first, ui::kCursorHidden);
  EXPECT_EQ(platform::HeadlessCursorType().attribute, platform::kCursorHidden);
}

TEST_F(EditLineTest, FieldColoursWhileAndAfterEditing) {
  PlanKeyWaits({{ui::kKeyLeft}, {ui::kKeyEnter}});
  ui::EditLine(2, 2, "C:\\TOOLS\\", ui::EditSize(80, 30), 0x03);
  ASSERT_EQ(WaitScreens().size(), 2u);
  // The field: left marker at 0-based column 5 + 2, row 5 + 2; text cells from column 8.
  const int row = 4 + 2, left = 4 + 2;
  const Screen& proposal = WaitScreens()[0];
  EXPECT_EQ(proposal.Text(row, left + 1, 9), "C:\\TOOLS\\");
  EXPECT_EQ(proposal.Attr(row, left + 1), 0x2E);  // untouched: A1 of scheme 6
  EXPECT_EQ(proposal.Char(row, left + 10), ui::kFieldEmpty);
  EXPECT_EQ(proposal.Attr(row, left + 10), 0x17);  // A4 of scheme 6
  EXPECT_EQ(proposal.Char(row, left), ' ');
  EXPECT_EQ(proposal.Attr(row, left), 0x3A);      // window background, light green
  EXPECT_EQ(proposal.Char(row, left + 31), ' ');  // the right marker after 30 cells
  // The hardware cursor after the last character.
  EXPECT_EQ(proposal.cursor_row, row);
  EXPECT_EQ(proposal.cursor_column, left + 10);
  const Screen& editing = WaitScreens()[1];
  EXPECT_EQ(editing.Attr(row, left + 1), 0x3F);  // touched: A0 of scheme 6
  EXPECT_EQ(editing.cursor_column, left + 9);
  // Finished: the text in the window's A1, the rest of the field in its fill and A0.
  const Screen done = Capture();
  EXPECT_EQ(done.Attr(row, left + 1), ui::Scheme(ui::kSchemeTitle).attr[1]);
  EXPECT_EQ(done.Char(row, left + 10), ' ');
  EXPECT_EQ(done.Attr(row, left + 10), ui::Scheme(ui::kSchemeTitle).attr[0]);
  EXPECT_EQ(done.Attr(row, left + 31), ui::Scheme(ui::kSchemeTitle).attr[0]);
}

TEST_F(EditLineTest, TheTextColourFollowsTheTable) {
  ui::Scheme(ui::kSchemeInputLine).attr[0] = 0x1F;
  PlanKeyWaits({{'a'}, {ui::kKeyEnter}});
  ui::EditLine(2, 2, "", ui::EditSize(10, 0), 0);
  EXPECT_EQ(WaitScreens()[1].Attr(6, 7), 0x1F);
}

TEST_F(EditLineTest, LongTextScrollsSideways) {
  // 12 characters in a field 5 wide: the cursor starts at the start, markers show the rest.
  PlanKeyWaits(
      {{ui::kKeyRight, ui::kKeyRight, ui::kKeyRight, ui::kKeyRight, ui::kKeyRight, ui::kKeyRight},
       {ui::kKeyEnd},
       {ui::kKeyEnter}});
  ui::EditLine(2, 2, "ABCDEFGHIJKL", ui::EditSize(20, 5), 0);
  ASSERT_EQ(WaitScreens().size(), 3u);
  const int row = 6, left = 6;
  const Screen& start = WaitScreens()[0];
  EXPECT_EQ(start.Text(row, left, 7), " ABCDE\x10");
  EXPECT_EQ(start.cursor_column, left + 1);
  // Six to the right: the view shifts so the cursor stays in the last visible cell.
  const Screen& moved = WaitScreens()[1];
  EXPECT_EQ(moved.Text(row, left, 7),
            "\x11"
            "CDEFG\x10");
  EXPECT_EQ(moved.cursor_column, left + 5);
  const Screen& end = WaitScreens()[2];
  EXPECT_EQ(end.Text(row, left, 7),
            "\x11"
            "IJKL\xB0 ");
  // Finished: the first five characters and the right marker.
  EXPECT_EQ(Capture().Text(row, left, 7), " ABCDE\x10");
}

TEST_F(EditLineTest, FullTextWithTheCursorAtTheEndShowsItsLastCharacters) {
  PlanKeyWaits({{ui::kKeyEnd}, {ui::kKeyEnter}});
  ui::EditLine(2, 2, "ABCDEFGH", ui::EditSize(8, 5), 0);
  const Screen& s = WaitScreens()[1];
  EXPECT_EQ(s.Text(6, 6, 7),
            "\x11"
            "DEFGH ");
  EXPECT_EQ(s.cursor_column, 6 + 6);  // on the right marker
}

TEST_F(EditLineTest, VisibleWidthKeepsTheRightMarkerInsideTheWindow) {
  // Column 50 in a 60-wide text area: at most 60 - 50 - 1 = 9 cells.
  PlanKeyWaits({{ui::kKeyEnter}});
  ui::EditLine(50, 1, "", ui::EditSize(80, 30), 0);
  const Screen& s = WaitScreens()[0];
  EXPECT_EQ(s.Char(5, 4 + 50 + 9), ui::kFieldEmpty);
  EXPECT_EQ(s.Char(5, 4 + 50 + 10), ' ');  // the right marker, in the last inner column
  EXPECT_EQ(s.Char(5, 4 + 61), ui::kFrameVertical);
}

TEST_F(EditLineTest, PathRuleOnAFullTextKeepsItWithinTheLimit) {
  const std::string full(255, 'A');
  PlanKeyWaits({{ui::kKeyEnter}});
  EXPECT_EQ(ui::EditLine(2, 2, os::ShortString(full), ui::EditSize(255, 30), 0x02).str(), full);
}

}  // namespace
