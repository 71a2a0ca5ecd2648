// The layout readers: each section read as the installer reads it, with the bounds that decide
// how many tokens are read, and with the place of every value.

#include <gtest/gtest.h>

#include <string>

#include "control/button_layout.h"
#include "control/form_layout.h"
#include "control/licence_layout.h"
#include "control/logo_layout.h"
#include "control/run_layout.h"
#include "control_test_util.h"

namespace {

using control_test::UseControlText;

// The licence window shows one line per text row of its 16-bit height, at most a screenful.
TEST(SectionLayoutTest, TheLicenceReadsOneLinePerRowOfItsWindow) {
  struct Case {
    std::string numbers;  // width, height, count
    size_t lines;
  };
  const Case cases[] = {
      {"60 3 5", 3},  {"60 5 3", 3},  {"60 40 30", 25},
      {"60 -2 5", 0}, {"60 5 -1", 0}, {"60 65539 9", 3},  // the window keeps 3 of a 16-bit height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    std::string text = "{Lizenz}\r\n" + c.numbers + " (Title) (Status)";
    for (int i = 1; i <= 30; ++i)
      text += " L" + std::to_string(i);
    UseControlText(text);
    const control::LicenceLayout licence = control::ReadLicenceLayout();
    EXPECT_EQ(licence.title.text, "Title");
    EXPECT_EQ(licence.status.text, "Status");
    ASSERT_EQ(licence.lines.size(), c.lines);
    if (c.lines > 0) {
      EXPECT_EQ(licence.lines.back().text, "L" + std::to_string(c.lines));
    }
  }
}

TEST(SectionLayoutTest, CountsAreBoundedAsTheScreensBoundThem) {
  std::string logo = "{Logo} 30";
  for (int i = 1; i <= 30; ++i)
    logo += " 1 (line)";
  UseControlText(logo);
  EXPECT_EQ(control::ReadLogoLayout().lines.size(), static_cast<size_t>(control::kLogoRows));
  EXPECT_EQ(control::ReadLogoLayout().count.value, 30);

  UseControlText("{Run} 40 5 9 (T) 2 3 30 1 1 5 (a) 1 2 0 (b)");
  const control::RunLayout run = control::ReadRunLayout();
  EXPECT_EQ(run.lines.size(), static_cast<size_t>(control::kMaxRunLines));
  EXPECT_EQ(run.bar_width.value, 30);
  EXPECT_EQ(run.lines[1].label.text, "b");

  UseControlText("{IPath} (S) 40 5 -3 (T) 1 1 0 1 (a) Tools");
  EXPECT_TRUE(control::ReadFormLayout().fields.empty());
}

TEST(SectionLayoutTest, FormFieldsAreKeptAsTheFormKeepsThem) {
  const std::string text =
      "{IPath} (Status) 60 10 2 (Title)\r\n"
      " 3 2 1 257 (First :) Toolset ; a comment\r\n"
      " 3 8 $20 64 (Dir :) Dir\r\n";
  UseControlText(text);
  const control::FormLayout form = control::ReadFormLayout();
  ASSERT_EQ(form.fields.size(), 2u);
  const control::FormFieldLayout& first = form.fields[0];
  EXPECT_EQ(first.code, 0x0101);  // each number taken as one byte
  EXPECT_TRUE(first.starts_on);
  EXPECT_EQ(first.topic.text, "Toolset");
  EXPECT_EQ(first.help_topic, "Tools");
  EXPECT_EQ(form.fields[1].code, 0x2040);
  EXPECT_FALSE(form.fields[1].starts_on);
  // Each value knows where it stands, behind blanks and comments.
  EXPECT_EQ(first.low.offset, static_cast<int32_t>(text.find("257")));
  EXPECT_EQ(first.low.token, "257");
  EXPECT_EQ(form.fields[1].column.offset, static_cast<int32_t>(text.find(" 3 8") + 1));
  EXPECT_EQ(form.after.offset, static_cast<int32_t>(text.size()));
}

TEST(SectionLayoutTest, ButtonDefinitionsAreReadInTheirOrder) {
  UseControlText(
      "{ButDef} 7 [ ~Y~es ] 89 6 [ ~N~o ] 78 8 [~C~ancel] 67 (Abort?) Help (None) (Missing) "
      "(off) (on) (unread)");
  const control::ButtonDefinitionsLayout read = control::ReadButtonDefinitionsLayout();
  EXPECT_EQ(read.yes.width.value, 7);
  EXPECT_EQ(read.no.label.text, " ~N~o ");
  EXPECT_EQ(read.cancel.hot_key.value, 67);
  EXPECT_EQ(read.abort_question.text, "Abort?");
  EXPECT_EQ(read.help_title.text, "Help");
  EXPECT_EQ(read.help_missing.text, "Missing");
  EXPECT_EQ(read.toggle_on.text, "on");
  EXPECT_EQ(
      control::CutText(os::ShortString(std::string(30, 'x')), control::kToggleTextLength).size(),
      control::kToggleTextLength);
}

}  // namespace
