// The control-file check's picture of where a text lands agrees with the installer's renderer:
// each text is written into a real window on the headless screen, and the text cursor it leaves
// is the one the layout gives, through wraps, alignment, line ends, scrolling and a window one
// row high. The check's findings rest on this.

#include "tools/hlp/text_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/markup_text.h"
#include "ui/ui_test_support.h"
#include "ui/window.h"
#include "ui/window_text_channel.h"

namespace {

using TextLayoutTest = ui_test::HeadlessTest;

TEST_F(TextLayoutTest, EndsWhereTheRendererLeavesTheCursor) {
  struct Case {
    const char* what;
    std::string text;
    int width, height;  // of the text area
    int column, row;    // where the text starts
    bool framed;
    bool over;  // the text runs over the right edge: on into the next row, or cut
  };
  const std::string forty(40, 'x');
  const Case cases[] = {
      {"fits its row exactly", std::string(20, 'a'), 20, 5, 1, 1, true, false},
      {"one cell past the edge", std::string(21, 'a'), 20, 5, 1, 1, true, true},
      {"a label behind a column", "Target directory:  ", 60, 10, 3, 8, true, false},
      {"centred", "\x03Title", 20, 5, 1, 1, true, false},
      {"right-aligned",
       "\x12"
       "abc",
       20, 5, 3, 2, true, false},
      {"markup behind a full row moves only the cursor",
       "~a~\x7F"
       "b\x7F\xED"
       "c\xED",
       3, 2, 1, 1, true, false},
      {"line ends", "ab\r\ncd\nef", 20, 5, 4, 1, true, false},
      {"a line feed at the last row scrolls", "a\nb\nc", 10, 2, 1, 1, true, false},
      {"a wrap at the last row scrolls", forty, 30, 2, 1, 2, true, true},
      {"a title from the frame's corner", "\x03\xED Licence agreement \xED", 20, 5, 0, 0, true,
       false},
      {"a title longer than the top line", std::string(22, 't'), 20, 5, 0, 0, true, true},
      {"starts beyond the last column", "x", 10, 3, 11, 1, true, true},
      {"a one-row window cuts", std::string(90, 's'), 80, 1, 1, 1, false, true},
      {"the body window, plain", forty + forty, 80, 20, 8, 3, false, true},
      {"a full row then a line end", std::string(20, 'a') + "\r\nb", 20, 5, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::ResetUserInterface();
    const ui::WindowRect rect = c.framed ? ui::WindowRect{1, 1, static_cast<int16_t>(c.width + 3),
                                                          static_cast<int16_t>(c.height + 3)}
                                         : ui::WindowRect{1, 1, static_cast<int16_t>(c.width),
                                                          static_cast<int16_t>(c.height)};
    ui::OpenWindow(rect, c.framed ? ui::kStyleFrameShadow : ui::kStylePlain, 2);
    ui::SetCursor(static_cast<int16_t>(c.column), static_cast<int16_t>(c.row));
    ui::WriteText(c.text);
    const ui::CursorPosition drawn = ui::GetCursor();
    const tools::hlp::TextLayout laid =
        tools::hlp::LayOutText(c.text, {c.width, c.height}, c.column, c.row);
    EXPECT_EQ(laid.column, drawn.column);
    EXPECT_EQ(laid.row, drawn.row);
    EXPECT_EQ(laid.wrapped || laid.cut, c.over);
    EXPECT_EQ(laid.cut, c.height == 1 && c.over);
  }
}

TEST_F(TextLayoutTest, PiecesStartAfreshAsTheTextChannelWritesThem) {
  // A licence line of more than 128 bytes reaches the window in two pieces, and the second
  // starts left-aligned: the right-alignment byte just before the cut moves only the first
  // character behind it.
  std::string line = std::string(60, 'a') + "\r\n";
  for (int i = 0; i < 32; ++i)
    line += "~~";
  line += "\x12xyz";
  ASSERT_EQ(line.find('x'), ui::kChannelBufferBytes - 1);
  ui::OpenWindow({1, 1, 75, 18}, ui::kStyleFrameShadow, 4);
  ui::SetCursor(1, 1);
  ui::Write(line);
  const ui::CursorPosition drawn = ui::GetCursor();
  const tools::hlp::TextLayout laid =
      tools::hlp::LayOutText(line, {72, 15}, 1, 1, ui::kChannelBufferBytes);
  EXPECT_EQ(laid.column, drawn.column);
  EXPECT_EQ(laid.row, drawn.row);
  EXPECT_NE(tools::hlp::LayOutText(line, {72, 15}, 1, 1).column, drawn.column)
      << "in one piece the text would end elsewhere";
}

}  // namespace
