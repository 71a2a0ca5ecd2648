// Windows: numbering and selection, the frame and shadow geometry, what closing, hiding and
// reshowing put on the screen, highlight bars and row clearing.

#include <gtest/gtest.h>

#include "platform/headless_screen.h"
#include "tests/ui/ui_test_support.h"
#include "ui/colour_schemes.h"
#include "ui/markup_text.h"
#include "ui/window.h"

namespace {

using ui_test::Capture;
using ui_test::Screen;

// Adds no members to ui_test::HeadlessTest; the tests expect to start with no window open, since
// the first OpenWindow in the numbering test must return 1.
class WindowTest : public ui_test::HeadlessTest {};

TEST_F(WindowTest, NumbersArePositionsAndSelectionStopsAtTheEnds) {
  // OpenWindow returns the new window's 1-based position in the Windows() list, so three opens
  // give 1, 2 and 3.
  EXPECT_EQ(ui::OpenWindow({1, 1, 10, 3}, ui::kStylePlain, 2), 1);
  EXPECT_EQ(ui::OpenWindow({1, 5, 10, 3}, ui::kStylePlain, 2), 2);
  EXPECT_EQ(ui::OpenWindow({1, 9, 10, 3}, ui::kStylePlain, 2), 3);
  ui::Window* third = ui::CurrentWindow();
  // A number past the end (9 with three windows) leaves the last window current, and 0 selects the
  // first, so selection never runs off either end.
  ui::SelectWindow(9);
  EXPECT_EQ(ui::CurrentWindow(), third);
  ui::SelectWindow(0);
  EXPECT_EQ(ui::CurrentWindow(), ui::Windows().first);
  // Number 2 is the second node of the list, reached from first through next.
  ui::SelectWindow(2);
  EXPECT_EQ(ui::CurrentWindow(), ui::Windows().first->next);
}

TEST_F(WindowTest, ShadowedFrameAndItsShadowStandWhereTheRectangleSays) {
  // The screen under the window: letters, and a few dark shade cells on the shadow's path.
  ui_test::PaintPattern();
  const uint8_t shade[2] = {ui::kShadeDark, 0x1E};
  // Arguments are 0-based row then column; the cell pairs the shade character with its attribute.
  platform::VioWrtNCell(shade, 1, 6, 28);  // 1-based column 29, row 7: on the right shadow
  platform::VioWrtNCell(shade, 1, 9, 15);  // 1-based column 16, row 10: on the bottom shadow
  const Screen before = Capture();

  // Rectangle is 1-based column, row, width and height: 20 wide gives a 19-column frame plus the
  // shadow column, so inner width is 19 - 2 = 17; 6 high gives a 5-row frame plus the shadow row,
  // so inner height is 5 - 2 = 3.
  ui::OpenWindow({10, 5, 20, 6}, ui::kStyleFrameShadow, 3);
  const Screen s = Capture();
  const ui::ColourScheme& scheme = ui::Scheme(3);
  const ui::Window& w = *ui::CurrentWindow();
  EXPECT_EQ(w.inner_width, 17);
  EXPECT_EQ(w.inner_height, 3);

  // Frame: 1-based columns 10 to 28, rows 5 to 9 (0-based 9..27, 4..8), all in A2.
  EXPECT_EQ(s.Char(4, 9), ui::kFrameTopLeft);
  EXPECT_EQ(s.Char(4, 27), ui::kFrameTopRight);
  EXPECT_EQ(s.Char(8, 9), ui::kFrameBottomLeft);
  EXPECT_EQ(s.Char(8, 27), ui::kFrameBottomRight);
  for (int row = 4; row <= 8; ++row) {
    for (int column = 9; column <= 27; ++column) {
      EXPECT_EQ(s.Attr(row, column), scheme.attr[2]) << row << "," << column;
      const bool edge_row = row == 4 || row == 8;
      const bool edge_column = column == 9 || column == 27;
      uint8_t expected = scheme.fill;
      if (edge_row && !edge_column) expected = ui::kFrameHorizontal;
      if (!edge_row && edge_column) expected = ui::kFrameVertical;
      // Corners are left out of this check because they were asserted one by one above.
      if (!(edge_row && edge_column)) {
        EXPECT_EQ(s.Char(row, column), expected) << row << "," << column;
      }
    }
  }
  // Shadow: 1-based column 29 rows 6 to 10 and row 10 columns 11 to 29, in 0x08 over what was
  // there; the dark shade turns light, letters stay.
  auto expect_shadow = [&](int row, int column) {
    // The shadow replaces the attribute under it but keeps the character, except that a dark shade
    // becomes a light one.
    EXPECT_EQ(s.Attr(row, column), ui::kShadowAttribute) << row << "," << column;
    const uint8_t was = before.Char(row, column);
    EXPECT_EQ(s.Char(row, column), was == ui::kShadeDark ? ui::kShadeLight : was);
  };
  for (int row = 5; row <= 9; ++row)
    expect_shadow(row, 28);
  for (int column = 10; column <= 28; ++column)
    expect_shadow(9, column);
  EXPECT_EQ(s.Char(6, 28), ui::kShadeLight);
  EXPECT_EQ(s.Char(9, 15), ui::kShadeLight);
  // Untouched: the corner cells beside the shadow.
  EXPECT_EQ(s.Attr(4, 28), before.Attr(4, 28));
  EXPECT_EQ(s.Attr(9, 9), before.Attr(9, 9));

  // Closing puts back the whole screen saved at opening and leaves no current window.
  ui::CloseWindow();
  EXPECT_EQ(Capture(), before);
  EXPECT_EQ(ui::CurrentWindow(), nullptr);
}

TEST_F(WindowTest, PlainWindowIsFillInA0) {
  // This style draws no frame: each of the 5 x 2 cells is the scheme's fill in attr[0], and
  // 0-based column 7, right of the window, keeps the blank attribute, so no shadow is drawn
  // either.
  ui::OpenWindow({3, 2, 5, 2}, ui::kStylePlainLine, 1);
  const Screen s = Capture();
  for (int row = 1; row <= 2; ++row) {
    for (int column = 2; column <= 6; ++column) {
      EXPECT_EQ(s.Char(row, column), ui::Scheme(1).fill);
      EXPECT_EQ(s.Attr(row, column), ui::Scheme(1).attr[0]);
    }
  }
  EXPECT_EQ(s.Attr(1, 7), platform::kBlankAttribute);
}

TEST_F(WindowTest, FramedWindowWithoutInsideDrawsNothingYetCloses) {
  ui_test::PaintPattern();
  const Screen before = Capture();
  // Width 2 leaves no inside, so nothing is drawn, yet the rectangle is still saved: after the
  // screen is cleared to 0x1F, closing restores 0-based columns 4 and 5 while column 6 stays
  // cleared.
  ui::OpenWindow({5, 5, 2, 6}, ui::kStyleFrame, 2);
  EXPECT_EQ(Capture(), before);
  platform::HeadlessClear(0x1F);
  ui::CloseWindow();
  // The rectangle comes back as it was at opening; the rest stays cleared.
  const Screen s = Capture();
  EXPECT_EQ(s.Text(4, 4, 2), before.Text(4, 4, 2));
  EXPECT_EQ(s.Attr(4, 4), before.Attr(4, 4));
  EXPECT_EQ(s.Attr(4, 6), 0x1F);
}

TEST_F(WindowTest, FramedWindowWithoutTextRowsShowsItsFrameLines) {
  // Style 3 at column 10, row 5, 8 wide and 3 high: the top and bottom frame lines in rows 5
  // and 6 (1-based) from column 10 to 16, and the shadow below and right of them.
  ui_test::PaintPattern();
  const Screen before = Capture();
  // 8 x 3 with a shadow leaves a 7 x 2 frame whose top and bottom lines touch, and a shadow at
  // 1-based column 17 rows 6 to 7 and row 7 columns 11 to 17.
  ui::OpenWindow({10, 5, 8, 3}, ui::kStyleFrameShadow, 4);
  const Screen s = Capture();
  EXPECT_EQ(s.Text(4, 9, 7), "\xD5\xCD\xCD\xCD\xCD\xCD\xB8");
  EXPECT_EQ(s.Text(5, 9, 7), "\xD4\xCD\xCD\xCD\xCD\xCD\xBE");
  EXPECT_EQ(s.Attr(4, 9), ui::Scheme(4).attr[2]);
  EXPECT_EQ(s.Attr(5, 16), ui::kShadowAttribute);
  for (int column = 10; column <= 16; ++column)
    EXPECT_EQ(s.Attr(6, column), ui::kShadowAttribute) << column;
  EXPECT_EQ(s.Attr(4, 16), before.Attr(4, 16)) << "the shadow starts one row down";
  ui::CloseWindow();
  EXPECT_EQ(Capture(), before);
}

TEST_F(WindowTest, ClosingAfterAHiddenWindowSkipsIt) {
  ui::OpenWindow({1, 1, 10, 3}, ui::kStylePlain, 2);
  ui::Window* first = ui::CurrentWindow();
  ui::OpenWindow({1, 5, 10, 3}, ui::kStylePlain, 2);
  // Hiding the second window makes the first current, and closing a later window goes back to the
  // first, past the hidden one.
  ui::HideWindow();
  EXPECT_EQ(ui::CurrentWindow(), first);
  ui::OpenWindow({1, 9, 10, 3}, ui::kStylePlain, 2);
  ui::CloseWindow();
  EXPECT_EQ(ui::CurrentWindow(), first);
}

TEST_F(WindowTest, ReshownWindowShowsExactlyWhatItShowedWhenHidden) {
  ui_test::PaintPattern();
  const Screen before = Capture();
  ui::OpenWindow({20, 8, 30, 7}, ui::kStyleFrameShadow, 4);
  ui::WriteTextAt(1, 1, "hello ~there~");
  const Screen shown = Capture();
  ui::HideWindow();
  // Only the cells are compared here, not the whole Screen.
  EXPECT_EQ(Capture().cells, before.cells);
  EXPECT_EQ(ui::CurrentWindow(), nullptr);
  ui::ReshowWindow();
  // Reshowing restores the saved image with the text written inside, not a newly drawn frame.
  EXPECT_EQ(Capture().cells, shown.cells);
  EXPECT_EQ(ui::CurrentWindow()->hidden, 0);
}

TEST_F(WindowTest, ReshowOfAWindowThatIsShownOnlySelectsIt) {
  ui::OpenWindow({1, 1, 10, 3}, ui::kStylePlain, 2);
  ui::OpenWindow({1, 5, 10, 3}, ui::kStylePlain, 3);
  ui::Window* second = ui::CurrentWindow();
  ui::SelectWindow(1);
  const Screen s = Capture();
  // With the first window selected, ReshowWindow makes the second window current and leaves the
  // screen unchanged.
  ui::ReshowWindow();
  EXPECT_EQ(ui::CurrentWindow(), second);
  EXPECT_EQ(Capture(), s);
}

TEST_F(WindowTest, HighlightBarToTheFirstBlankAndBack) {
  ui::OpenWindow({1, 1, 30, 5}, ui::kStyleFrame, 7);
  ui::WriteTextAt(2, 1, "Yes No");
  const Screen plain = Capture();
  // Arguments are column, row and length; -1 lights up to the first blank, so "Yes" gives 3 cells
  // at 0-based columns 2 to 4, and the blank at column 5 keeps a0.
  EXPECT_EQ(ui::HighlightBar(2, 1, -1), 3);
  const Screen lit = Capture();
  const uint8_t a0 = ui::Scheme(7).attr[0];
  // The bar's attribute keeps the low four bits of a0 inverted, with attr[3] ORed over them.
  const uint8_t mixed = static_cast<uint8_t>((~a0 & 0x0F) | ui::Scheme(7).attr[3]);
  for (int column = 2; column <= 4; ++column)
    EXPECT_EQ(lit.Attr(1, column), mixed);
  EXPECT_EQ(lit.Attr(1, 5), a0);
  EXPECT_EQ(lit.Text(1, 2, 3), "Yes");
  ui::RemoveHighlight();
  EXPECT_EQ(Capture(), plain);
}

TEST_F(WindowTest, HighlightBarLengths) {
  ui::OpenWindow({1, 1, 30, 5}, ui::kStyleFrame, 7);
  ui::WriteTextAt(1, 1, "abc");
  // Length 0 means the inner width, 30 - 2 = 28; a positive length is used as given.
  EXPECT_EQ(ui::HighlightBar(1, 2, -1), 0);  // a row of blanks: nothing before the first blank
  EXPECT_EQ(ui::HighlightBar(1, 1, 0), 28);  // the inner width
  EXPECT_EQ(ui::HighlightBar(1, 1, 5), 5);
  const Screen lit = Capture();
  ui::RemoveHighlight();
  // Only the last bar is remembered: the cells of the full-width bar stay recoloured.
  EXPECT_EQ(Capture().Attr(1, 10), lit.Attr(1, 10));
  EXPECT_NE(Capture().Attr(1, 2), lit.Attr(1, 2));
}

TEST_F(WindowTest, ClearToRowEndFromTheCursorColumn) {
  struct Case {
    int16_t cursor_column;
    int cleared;
  };
  // A 12-wide framed window has 10 inner columns: clearing from column 1 blanks 10, from 10 blanks
  // 1, and from 11, past the inside, blanks none, and the right frame line always survives.
  const Case cases[] = {{1, 10}, {10, 1}, {11, 0}};
  for (const Case& c : cases) {
    // Windows and screen are reset for each case so that earlier cases leave nothing behind.
    ui::ResetWindows();
    platform::HeadlessClear(0x07);
    ui::OpenWindow({1, 1, 12, 4}, ui::kStyleFrame, 2);
    ui::WriteTextAt(1, 1, "xxxxxxxxxx");
    ui::SetCursor(c.cursor_column, 1);
    ui::ClearToRowEnd(1);
    const Screen s = Capture();
    int blanks = 0;
    for (int column = 1; column <= 10; ++column)
      blanks += s.Char(1, column) == ' ' ? 1 : 0;
    EXPECT_EQ(blanks, c.cleared) << "cursor column " << c.cursor_column;
    EXPECT_EQ(s.Char(1, 11), ui::kFrameVertical);
  }
}

TEST_F(WindowTest, CursorOperations) {
  ui::OpenWindow({11, 6, 20, 6}, ui::kStyleFrame, 2);
  EXPECT_EQ(ui::GetCursor().column, 1);
  EXPECT_EQ(ui::GetCursor().row, 1);
  // A -1 coordinate keeps the current value: this keeps row 1, and the next call keeps column 5.
  ui::SetCursor(5, -1);
  EXPECT_EQ(ui::GetCursor().column, 5);
  EXPECT_EQ(ui::GetCursor().row, 1);
  ui::SetCursor(-1, 3);
  ui::PlaceCursor();
  const Screen s = Capture();
  // The inner position is counted from the frame cell: the window's 1-based row 6 is 0-based 5,
  // plus inner row 3 gives 8; column 11 is 0-based 10, plus inner column 5 gives 15.
  EXPECT_EQ(s.cursor_row, 5 + 3);
  EXPECT_EQ(s.cursor_column, 10 + 5);
}

TEST_F(WindowTest, RectanglePastTheScreenEdgeNeverSpillsOntoOtherRows) {
  ui_test::PaintPattern();
  const Screen before = Capture();
  // The rectangle runs past the screen's right and bottom edges; clipping must not wrap the excess
  // into the first column of any row.
  ui::OpenWindow({75, 23, 10, 5}, ui::kStyleFrameShadow, 8);
  const Screen s = Capture();
  // The next row's first cells are untouched.
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(s.Attr(row, 0), before.Attr(row, 0)) << row;
  EXPECT_EQ(s.Char(22, 74), ui::kFrameTopLeft);
  ui::CloseWindow();
  EXPECT_EQ(Capture(), before);
}

TEST_F(WindowTest, TheTableCanBeRecolouredAndIsReadWhenDrawing) {
  // Scheme returns a reference into the ColourSchemes table, and OpenWindow reads that table when
  // it draws, so the changed attr[0] appears on screen until ResetColourSchemes restores the
  // defaults.
  ui::Scheme(6).attr[0] = 0x1F;
  EXPECT_EQ(ui::ColourSchemes()[6].attr[0], 0x1F);
  ui::Scheme(2).attr[0] = 0x5A;
  ui::OpenWindow({1, 1, 4, 1}, ui::kStylePlain, 2);
  EXPECT_EQ(Capture().Attr(0, 0), 0x5A);
  ui::ResetColourSchemes();
  EXPECT_EQ(ui::Scheme(6).attr[0], 0x3F);
}

}  // namespace
