// The help screen: the section of the current topic in a centred window, scrolled with the
// cursor keys and closed with Esc; the one-second box when there is nothing to show.

#include "driver/help_screen.h"

#include <gtest/gtest.h>

#include "control/control_file.h"
#include "control/sections.h"
#include "driver/button_definitions.h"
#include "driver/install_state.h"
#include "install_test_support.h"
#include "os/file_services.h"
#include "platform/headless_screen.h"
#include "platform/keyboard.h"
#include "ui/message_box.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace install_test {
namespace {

std::string Lines(const std::string& prefix, int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += prefix + (i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  return text;
}

class HelpScreen : public ui_test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    driver::ResetInstallState();
    driver::ResetDriverTexts();
    ui::SetUiText(driver::DriverTexts().help_missing, "\x03no help here");
    std::string control =
        "2.11-00-INST\r\n"
        "{Big} header rest is not shown\r\n" +
        Lines("big line ", 25) + "{Small}\r\n" + Lines("small ", 5) + "{Wide}\r\n" +
        std::string(90, 'w') +
        "\r\n"
        "{Brace}\r\n"
        "ab}cd\r\n"
        "x}}}}}y\r\n"
        "{Empty} nothing follows\r\n"
        "{Tiny}\r\n"
        "ab\r\n"
        "{Edge}\r\n" +
        std::string(255, 'e') +
        "\r\n"
        "second\r\n"
        "{Last}\r\n" +
        Lines("last ", 3);
    uint8_t* block = nullptr;
    os::MemAlloc(reinterpret_cast<void*&>(block), static_cast<uint32_t>(control.size()));
    std::copy(control.begin(), control.end(), block);
    control::AdoptControlFile(block, static_cast<int32_t>(control.size()));
    ui_test::PaintPattern();
    before_ = ui_test::Capture();
  }
  void TearDown() override {
    driver::ResetInstallState();
    HeadlessTest::TearDown();
  }
  // Runs ShowHelp for topic with one batch of keys per key wait; returns the screens.
  std::vector<Screen> Help(const char* topic, std::vector<std::vector<uint16_t>> batches,
                           ui::KeyCode key = ui::kKeyF1) {
    driver::Install().help_topic = topic;
    ui_test::PlanKeyWaits(std::move(batches));
    driver::ShowHelp(key);
    return ui_test::WaitScreens();
  }
  // The first body row's text of a help window of the given full width and height.
  static std::string FirstRow(const Screen& s, int width, int height) {
    const int left = (81 - width) / 2, top = (26 - height) / 2;
    return s.Text(top + 1, left + 2, width - 5);
  }
  Screen before_;
};

TEST_F(HelpScreen, ALongBodyScrollsWithinItsTwentyRows) {
  // 25 lines of 11 characters: width 16, height 23, at 0-based column 32, row 1.
  std::vector<Screen> s = Help("Big", {{ui::kKeyUp},  // nothing to scroll: no redraw, no wait
                                       {ui::kKeyEnd},
                                       {ui::kKeyDown},  // already at the bottom
                                       {ui::kKeyHome},
                                       {ui::kKeyPgDn},
                                       {ui::kKeyPgUp},
                                       {ui::kKeyDown},
                                       {ui::kKeyEsc}});
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(FirstRow(s[0], 16, 23), "big line 01") << Dump(s[0]);
  EXPECT_EQ(s[0].Text(1, 32 + 5, 4), "Help") << "the help title, centred on the frame";
  EXPECT_EQ(s[0].Text(1 + 20, 34, 11), "big line 20");
  EXPECT_EQ(s[1], s[0]) << "Up on the first line";
  EXPECT_EQ(FirstRow(s[2], 16, 23), "big line 06");
  EXPECT_EQ(s[2].Text(1 + 20, 34, 11), "big line 25");
  EXPECT_EQ(s[3], s[2]) << "Down on the last line";
  EXPECT_EQ(FirstRow(s[4], 16, 23), "big line 01");
  EXPECT_EQ(FirstRow(s[5], 16, 23), "big line 06") << "PgDn by 19 stops at the last page";
  EXPECT_EQ(FirstRow(s[6], 16, 23), "big line 01");
  EXPECT_EQ(FirstRow(s[7], 16, 23), "big line 02");
  EXPECT_EQ(ui_test::Capture(), before_) << "Esc closes and restores";
  EXPECT_EQ(ui::HelpActive(), 0);
}

TEST_F(HelpScreen, AShortBodyDoesNotScroll) {
  // 5 lines of 8 characters: width 13, height 8.
  std::vector<Screen> s =
      Help("Small",
           {{ui::kKeyPgUp, ui::kKeyPgDn, ui::kKeyUp, ui::kKeyDown, ui::kKeyEnd}, {ui::kKeyEsc}});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(FirstRow(s[0], 13, 8), "small 01") << Dump(s[0]);
  EXPECT_EQ(s[1], s[0]);
}

TEST_F(HelpScreen, ABodyRunsToTheEndOfTheFile) {
  std::vector<Screen> s = Help("Last", {{ui::kKeyEsc}});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(FirstRow(s[0], 12, 6), "last 01") << Dump(s[0]);
  EXPECT_TRUE(Shows(s[0], "last 03"));
}

TEST_F(HelpScreen, LinesWiderThanTheScreenAreCut) {
  std::vector<Screen> s = Help("Wide", {{ui::kKeyEsc}});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Char(12, 0), ui::kFrameVertical) << Dump(s[0]);
  EXPECT_EQ(s[0].Text(12, 2, 75), std::string(75, 'w'));
  EXPECT_EQ(s[0].Char(12, 77), ' ');
  EXPECT_EQ(s[0].Char(12, 78), ui::kFrameVertical);
}

TEST_F(HelpScreen, ClosingBracesAreShownThoughTheWidthDoesNotCountThem) {
  // The widest line measures 4 without its brace: width 9, height 5, at 0-based column 36,
  // row 10. Its five cells fill the text area; a line that would wrap is cut at its end.
  std::vector<Screen> s = Help("Brace", {{ui::kKeyEsc}});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Text(11, 36 + 2, 5), "ab}cd") << Dump(s[0]);
  EXPECT_EQ(s[0].Text(12, 36 + 2, 5), "x}}}}");
  EXPECT_EQ(s[0].Char(11, 36 + 7), ui::kFrameVertical);
  EXPECT_EQ(s[0].Char(12, 36 + 7), ui::kFrameVertical);
  EXPECT_EQ(s[0].Char(13, 36 + 1), ui::kFrameHorizontal);
}

TEST_F(HelpScreen, ALineFillingTheReadWindowKeepsItsLineEnd) {
  // Two lines, the first of 255 bytes: height 5 at 0-based row 10, width 80 (cut to 75).
  std::vector<Screen> s = Help("Edge", {{ui::kKeyEsc}});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Text(11, 2, 75), std::string(75, 'e')) << Dump(s[0]);
  EXPECT_EQ(s[0].Text(12, 2, 6), "second");
  EXPECT_EQ(s[0].Char(13, 0), ui::kFrameBottomLeft);
}

TEST_F(HelpScreen, ABodyNarrowerThanTheTitleOrEmptyGetsAFramedWindowForTheTitle) {
  // The window is as wide as the title (4) plus 5: 9 wide at 0-based column 36; with no line it
  // is 3 high (frame and shadow) at row 11, with one line 4 high at row 11.
  struct Case {
    const char* topic;
    int lines;
  };
  for (const Case& c : {Case{"Empty", 0}, Case{"Tiny", 1}}) {
    SCOPED_TRACE(c.topic);
    std::vector<Screen> s = Help(c.topic, {{ui::kKeyEsc}});
    ASSERT_EQ(s.size(), 1u);
    const int top = 11, bottom = top + c.lines + 1;
    EXPECT_EQ(s[0].Text(top, 36, 8), "\xD5Help\xCD\xCD\xB8") << Dump(s[0]);
    if (c.lines > 0) {
      EXPECT_EQ(s[0].Text(top + 1, 36, 8), "\xB3 ab   \xB3");
    }
    EXPECT_EQ(s[0].Text(bottom, 36, 8), "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xBE");
    EXPECT_EQ(s[0].Attr(bottom + 1, 44), ui::kShadowAttribute);
    for (int row = 0; row < 25; ++row) {
      if (row >= top && row <= bottom + 1) continue;
      EXPECT_EQ(Row(s[0], row), Row(before_, row)) << row;
    }
    EXPECT_EQ(ui_test::Capture(), before_);
  }
}

TEST_F(HelpScreen, NoTopicOrNoSectionShowsTheOneSecondBox) {
  for (const char* topic : {"", "big", "None"}) {  // the header search minds letter case
    SCOPED_TRACE(topic);
    const uint64_t start = platform::HeadlessClockMs();
    std::vector<Screen> s = Help(topic, {});
    EXPECT_TRUE(s.empty()) << "the box waits for no key";
    EXPECT_GE(platform::HeadlessClockMs() - start, 1000u);
    EXPECT_EQ(ui_test::Capture(), before_);
  }
}

// A help topic that differs from a section name only in letter case: the section search finds
// the section, F1 the help, as qpack hlp check says.
TEST_F(HelpScreen, AHelpTopicAndASectionThatDifferInCaseAreEachFoundByTheirOwnLookup) {
  const std::string control =
      "2.11-00-INST\r\n{Reg}\r\n(the status text)\r\n{REG} help\r\nthe forms help\r\n";
  uint8_t* block = nullptr;
  os::MemAlloc(reinterpret_cast<void*&>(block), static_cast<uint32_t>(control.size()));
  std::copy(control.begin(), control.end(), block);
  control::AdoptControlFile(block, static_cast<int32_t>(control.size()));
  control::SectionCursor section = control::FindSection("Reg");
  EXPECT_EQ(control::NextToken(section), "the status text");
  const std::vector<Screen> s = Help("REG", {{ui::kKeyEsc}});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(Shows(s[0], "the forms help")) << Dump(s[0]);
  EXPECT_FALSE(Shows(s[0], "the status text")) << Dump(s[0]);
}

TEST_F(HelpScreen, OnlyF1ShowsHelpAndTheCursorComesBack) {
  ui::SetCursorShape(12, 15);
  std::vector<Screen> s = Help("Big", {}, ui::kKeyShiftF1);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(ui_test::Capture(), before_);
  s = Help("Big", {{ui::kKeyEsc}});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].cursor_type.attribute, 0xFFFF) << "hidden while the help is up";
  EXPECT_EQ(ui::CursorShape().first, 12);
  EXPECT_EQ(ui::CursorShape().last, 15);
  ui::HelpActive() = 1;  // a help window is already up: no second one
  EXPECT_TRUE(Help("Big", {}).empty());
}

}  // namespace
}  // namespace install_test
