// Markup rendering: alignment, colour toggles, wrapping before every byte, scrolling, the
// one-row cut, status texts, and the standard output channel bound to the current window.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "platform/headless_screen.h"
#include "tests/ui/ui_test_support.h"
#include "ui/colour_schemes.h"
#include "ui/markup_text.h"
#include "ui/window.h"
#include "ui/window_text_channel.h"

namespace {

using ui_test::Capture;
using ui_test::Screen;

class MarkupTextTest : public ui_test::HeadlessTest {
 protected:
  // A framed window whose text area is width x height, its first inner cell at 0-based
  // screen column 1, row 1.
  void OpenFramed(int16_t width, int16_t height, uint8_t scheme = 2) {
    ui::OpenWindow({1, 1, static_cast<int16_t>(width + 2), static_cast<int16_t>(height + 2)},
                   ui::kStyleFrame, scheme);
  }
  // Text cell (column, row) of that window, 1-based like the text cursor.
  static uint8_t Ch(const Screen& s, int column, int row) { return s.Char(row, column); }
  static uint8_t At(const Screen& s, int column, int row) { return s.Attr(row, column); }
  static uint8_t A(int n) { return ui::Scheme(2).attr[n]; }
};

TEST_F(MarkupTextTest, AlignmentPlacesRunsInTheTextArea) {
  struct Case {
    std::string text;
    int first_column;  // where the visible letters start
    std::string letters;
  };
  const Case cases[] = {
      {"\x03Title", 8, "Title"},
      {"\x12"
       "abc",
       18, "abc"},
      {"\x0C"
       "abc",
       1, "abc"},
      {"ab\x03"
       "cd",
       3 + (20 - 3 + 1 - 2) / 2, "cd"},  // centred in what is left of the row
  };
  for (const Case& c : cases) {
    ui::ResetWindows();
    platform::HeadlessClear(0x07);
    OpenFramed(20, 3);
    ui::WriteText(c.text);
    const Screen s = Capture();
    EXPECT_EQ(s.Text(1, c.first_column, static_cast<int>(c.letters.size())), c.letters)
        << "text " << c.text;
    EXPECT_EQ(ui::GetCursor().column, c.first_column + static_cast<int>(c.letters.size()));
  }
}

TEST_F(MarkupTextTest, TogglesSelectTheSchemeAttributes) {
  OpenFramed(40, 3);
  ui::WriteText(
      "a~b\x7F"
      "c\xED"
      "d~e");
  const Screen s = Capture();
  // One run: the state is read per character, so each letter has its own attribute.
  EXPECT_EQ(At(s, 1, 1), A(0));
  EXPECT_EQ(At(s, 2, 1), A(1));
  EXPECT_EQ(At(s, 3, 1), A(3));
  EXPECT_EQ(At(s, 4, 1), A(7));
  EXPECT_EQ(At(s, 5, 1), A(6));
  EXPECT_EQ(s.Text(1, 1, 5), "abcde");
}

TEST_F(MarkupTextTest, StateResetsOnlyWhenARunIsWritten) {
  OpenFramed(20, 3);
  ui::WriteText("~\r\nx");
  Screen s = Capture();
  EXPECT_EQ(Ch(s, 1, 2), 'x');
  EXPECT_EQ(At(s, 1, 2), A(1));
  // After a run with characters the state is 0 again: y in A1, z in A0 (the last LF scrolled
  // y up to row 2).
  ui::WriteText("\r\n~y\r\nz");
  s = Capture();
  EXPECT_EQ(Ch(s, 1, 2), 'y');
  EXPECT_EQ(At(s, 1, 2), A(1));
  EXPECT_EQ(Ch(s, 1, 3), 'z');
  EXPECT_EQ(At(s, 1, 3), A(0));
}

TEST_F(MarkupTextTest, ALineAsWideAsTheAreaThenCrLfLeavesOneEmptyRow) {
  OpenFramed(10, 5);
  ui::WriteText("0123456789\r\nnext");
  const Screen s = Capture();
  EXPECT_EQ(s.Text(1, 1, 10), "0123456789");
  EXPECT_EQ(s.Text(2, 1, 4), "    ");
  EXPECT_EQ(s.Text(3, 1, 4), "next");
}

TEST_F(MarkupTextTest, LongTextWrapsCharacterByCharacter) {
  OpenFramed(10, 5);
  ui::WriteText("abcdefghijKLM");
  const Screen s = Capture();
  EXPECT_EQ(s.Text(1, 1, 10), "abcdefghij");
  EXPECT_EQ(s.Text(2, 1, 3), "KLM");
}

TEST_F(MarkupTextTest, LineFeedOnTheLastRowScrollsTheTextAreaOnly) {
  OpenFramed(10, 3);
  ui::WriteText("one\r\ntwo\r\nthree\r\nfour");
  const Screen s = Capture();
  EXPECT_EQ(s.Text(1, 1, 3), "two");
  EXPECT_EQ(s.Text(2, 1, 5), "three");
  EXPECT_EQ(s.Text(3, 1, 4), "four");
  EXPECT_EQ(At(s, 8, 3), A(0));
  EXPECT_EQ(s.Char(0, 0), ui::kFrameTopLeft);
  EXPECT_EQ(s.Char(4, 5), ui::kFrameHorizontal);
  EXPECT_EQ(s.Char(2, 11), ui::kFrameVertical);
  EXPECT_EQ(ui::GetCursor().row, 3);
}

TEST_F(MarkupTextTest, ScrollFillsTheFreedRowWithTheFillInA0) {
  ui::Scheme(2).fill = '.';
  OpenFramed(6, 2);
  ui::WriteText("aaaaaa\nb\n");
  const Screen s = Capture();
  // b was written on row 2 and scrolled up by the last LF; the freed row is fill in A0.
  EXPECT_EQ(s.Text(1, 1, 6), "b.....");
  EXPECT_EQ(s.Text(2, 1, 6), "......");
  EXPECT_EQ(At(s, 3, 2), A(0));
}

TEST_F(MarkupTextTest, OneRowWindowCutsAtTheRightEdge) {
  ui::OpenWindow({1, 25, 80, 1}, ui::kStylePlainLine, 1);
  std::string text(85, 'x');
  text.replace(79, 6, "YZ1234");
  ui::WriteText(text);
  const Screen s = Capture();
  EXPECT_EQ(s.Char(24, 79), 'Y');
  EXPECT_EQ(s.Char(23, 0), ' ');
  EXPECT_EQ(s.Attr(23, 0), platform::kBlankAttribute);
}

TEST_F(MarkupTextTest, ControlBytesAloneWriteNothing) {
  OpenFramed(20, 3);
  const Screen before = Capture();
  ui::WriteText("\x03~\x7F\r\n\x12");
  EXPECT_EQ(Capture().cells, before.cells);
  EXPECT_EQ(ui::GetCursor().column, 1);
  EXPECT_EQ(ui::GetCursor().row, 2);
}

TEST_F(MarkupTextTest, UnlistedControlBytesAreCharacters) {
  OpenFramed(20, 3);
  ui::WriteText(std::string("a\tb\0c\x01", 6));
  const Screen s = Capture();
  EXPECT_EQ(s.Text(1, 1, 6), std::string("a\tb\0c\x01", 6));
}

// TextLength counts the bytes before the NUL, TextCells the cells a text takes on one row.
TEST(MarkupTextMeasures, BytesAndCells) {
  EXPECT_EQ(ui::TextLength("hello"), 5);
  EXPECT_EQ(ui::TextLength(""), 0);
  EXPECT_EQ(ui::TextLength("\x03~Yes~\r\n\0more"), 8);
  EXPECT_EQ(ui::TextCells("\x03~Yes~\r\n"), 3);
  EXPECT_EQ(ui::TextCells(std::string("a\tb\0c", 5)), 5);  // TAB and NUL are characters
}

// The byte classes are kept in one table: what the renderer draws as a cell is exactly what
// TextCells counts, for every byte.
TEST_F(MarkupTextTest, TextCellsCountsTheCellsTheRendererDraws) {
  for (int byte = 0; byte <= 0xFF; ++byte) {
    ui::ResetWindows();
    platform::HeadlessClear(0x07);
    OpenFramed(20, 3);
    const Screen before = Capture();
    const std::string text(1, static_cast<char>(byte));
    ui::WriteText(text);
    const bool drawn = Capture().cells != before.cells || ui::GetCursor().column != 1;
    EXPECT_EQ(ui::TextCells(text), drawn ? 1 : 0) << "byte 0x" << std::hex << byte;
  }
}

TEST_F(MarkupTextTest, PlainWindowTextStartsInItsFirstCell) {
  ui::OpenWindow({5, 3, 10, 2}, ui::kStylePlain, 2);
  ui::WriteTextAt(1, 1, "hi");
  const Screen s = Capture();
  EXPECT_EQ(s.Text(2, 4, 2), "hi");
}

TEST_F(MarkupTextTest, WriteStatusClearsTheFirstRowAndKeepsTheCurrentWindow) {
  const uint8_t status = static_cast<uint8_t>(ui::OpenWindow({1, 25, 80, 1}, 1, 1));
  ui::WriteText("an old and long status text");
  ui::OpenWindow({1, 5, 80, 20}, ui::kStylePlain, 2);
  ui::Window* body = ui::CurrentWindow();
  ui::WriteStatus(status, "~F1~ Help");
  const Screen s = Capture();
  EXPECT_EQ(s.Text(24, 0, 30), "F1 Help" + std::string(23, ' '));
  EXPECT_EQ(s.Attr(24, 0), ui::Scheme(1).attr[1]);
  EXPECT_EQ(s.Attr(24, 3), ui::Scheme(1).attr[0]);
  EXPECT_EQ(ui::CurrentWindow(), body);
}

TEST_F(MarkupTextTest, ChannelWritesOneStatementAtATime) {
  OpenFramed(20, 3);
  // One statement of several parts is one text: the centring applies to all of it.
  ui::Write("\x03", "Ti", "tle");
  Screen s = Capture();
  EXPECT_EQ(s.Text(1, 8, 5), "Title");
  ui::WriteLn();
  ui::WriteLn("n=", 42);
  s = Capture();
  EXPECT_EQ(s.Text(2, 1, 4), "n=42");
  EXPECT_EQ(ui::GetCursor().row, 3);
  EXPECT_EQ(ui::GetCursor().column, 1);
}

TEST_F(MarkupTextTest, ChannelDeliversAFullBufferAtOnce) {
  ui::OpenWindow({1, 1, 80, 25}, ui::kStylePlain, 2);
  ui::ChannelPut(std::string(ui::kChannelBufferBytes - 1, 'a'));
  EXPECT_EQ(Capture().Char(0, 0), ' ');
  ui::ChannelPut("b");
  const Screen s = Capture();
  EXPECT_EQ(s.Char(0, 0), 'a');
  EXPECT_EQ(s.Char(1, ui::kChannelBufferBytes - 1 - 80), 'b');
}

TEST_F(MarkupTextTest, StandardOutputReachesTheWindowAtEachFlush) {
  ui::BindStandardChannels();
  OpenFramed(20, 3);
  std::cout << "\x03"
            << "Ti"
            << "tle";
  EXPECT_EQ(Capture().Char(1, 8), ' ');
  std::cout << std::flush;
  EXPECT_EQ(Capture().Text(1, 8, 5), "Title");
  // Standard input delivers nothing.
  std::string word;
  EXPECT_FALSE(static_cast<bool>(std::cin >> word));
  ui::UnbindStandardChannels();
}

TEST_F(MarkupTextTest, OutputWithoutAWindowIsDropped) {
  ui::Write("nobody sees this");
  EXPECT_EQ(Capture().Char(0, 0), ' ');
  ui::WriteText("nor this");
  EXPECT_EQ(Capture().Char(0, 0), ' ');
}

}  // namespace
