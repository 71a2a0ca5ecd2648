/*
 * Exercises the headless video back end's cell buffer through the Vio calls. Each test opens the
 * headless back end, changes cells with VioWrtCellStr, VioWrtNCell, VioScrollUp or the Headless
 * helpers, then reads cells back one at a time with VioReadCellStr. Runs are laid out linearly
 * over the screen: they wrap from a row's end to the next row and are cut at the last cell. A
 * start off the screen is refused with kVioInvalidRow or kVioInvalidColumn. The text dump turns
 * code page bytes into UTF-8 glyphs, and the attribute dump writes two hex digits per cell.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_screen.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace platform {
namespace {

// 25 rows of 80 give 2000 cells of two bytes each (character, attribute), which is the 4000 bytes
// that VioGetBuf reports.
constexpr int kCells = kScreenRows * kScreenColumns;

class VideoBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(VideoOpen(VideoBackend::kHeadless)); }

  // Character and attribute of the cell with linear index i (row * 80 + column).
  static std::pair<uint8_t, uint8_t> Cell(int i) {
    // Asking for 2 bytes reads exactly one character-attribute pair; for example, index 1998 is
    // read at row 24, column 78.
    uint8_t cell[2] = {};
    uint16_t length = 2;
    VioReadCellStr(cell, length, static_cast<uint16_t>(i / kScreenColumns),
                   static_cast<uint16_t>(i % kScreenColumns));
    return {cell[0], cell[1]};
  }

  // Linear indices of the cells holding character 'X'.
  static std::vector<int> CellsWithX() {
    std::vector<int> cells;
    // Scans every cell, so a test compares the exact set of written cells and also sees any write
    // outside the run.
    for (int i = 0; i < kCells; ++i) {
      if (Cell(i).first == 'X') cells.push_back(i);
    }
    return cells;
  }

  // Every row gets its own letter (row 0 'A' ... row 24 'Y'), every column its own attribute.
  static void FillPattern() {
    for (uint16_t row = 0; row < kScreenRows; ++row) {
      for (uint16_t column = 0; column < kScreenColumns; ++column) {
        // The attribute equals the column, so every cell shows where it came from: a cell moved by
        // a scroll keeps its column's attribute but carries another row's letter.
        const uint8_t cell[2] = {static_cast<uint8_t>('A' + row), static_cast<uint8_t>(column)};
        VioWrtCellStr(cell, 2, row, column);
      }
    }
  }
};

// For example, Range(1998, 2) is {1998, 1999}, the last two cells of the screen.
std::vector<int> Range(int first, int count) {
  std::vector<int> cells;
  for (int i = 0; i < count; ++i)
    cells.push_back(first + i);
  return cells;
}

TEST_F(VideoBufferTest, StartsBlankGreyOnBlackWithCursorAtTopLeft) {
  uint16_t size = 0;
  VioGetBuf(size);
  EXPECT_EQ(size, 4000);
  for (int i = 0; i < kCells; ++i)
    ASSERT_EQ(Cell(i), std::make_pair(uint8_t{' '}, uint8_t{7}));
  // Preset to 9 so the check proves VioGetCurPos wrote both outputs.
  uint16_t row = 9, column = 9;
  VioGetCurPos(row, column);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 0);
  EXPECT_NE(HeadlessCursorType().attribute, kCursorHidden);
}

TEST_F(VideoBufferTest, RunsWrapToTheNextRowAndAreCutAtTheEndOfTheScreen) {
  struct Case {
    const char* name;
    bool repeated;  // VioWrtNCell instead of VioWrtCellStr
    uint16_t row, column, count;
    uint16_t result;
    std::vector<int> written;
  };
  // Worked cases: row 0, column 78, 4 cells starts at index 78 and covers 78..81, so two cells
  // fall on row 0 and two on row 1. Row 24, column 78 starts at 1998, where only two cells are
  // left; the result is still 0, so cutting the run is no error. A repeated cell at 24,70 starts
  // at 1990 and keeps 10 of 500.
  const Case cases[] = {
      {"inside one row", false, 3, 10, 5, 0, Range(250, 5)},
      {"wraps to the next row", false, 0, 78, 4, 0, Range(78, 4)},
      {"runs over several rows", false, 10, 0, 200, 0, Range(800, 200)},
      {"cut at the end of the screen", false, 24, 78, 4, 0, Range(1998, 2)},
      {"whole screen from the origin", false, 0, 0, 2000, 0, Range(0, 2000)},
      {"zero length", false, 5, 5, 0, 0, {}},
      {"row off the screen", false, 25, 0, 1, kVioInvalidRow, {}},
      {"column off the screen", false, 0, 80, 1, kVioInvalidColumn, {}},
      {"repeated cell inside one row", true, 3, 10, 5, 0, Range(250, 5)},
      {"repeated cell wraps", true, 1, 79, 3, 0, Range(159, 3)},
      {"repeated cell cut at the end", true, 24, 70, 500, 0, Range(1990, 10)},
      {"repeated cell, row off the screen", true, 30, 0, 1, kVioInvalidRow, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessClear();
    uint16_t result = 0;
    // VioWrtNCell repeats one cell count times, while VioWrtCellStr takes its length in bytes, two
    // per cell.
    if (c.repeated) {
      const uint8_t cell[2] = {'X', 0x1F};
      result = VioWrtNCell(cell, c.count, c.row, c.column);
    } else {
      std::vector<uint8_t> cells;
      for (int i = 0; i < c.count; ++i)
        cells.insert(cells.end(), {'X', 0x1F});
      result = VioWrtCellStr(cells.data(), static_cast<uint16_t>(cells.size()), c.row, c.column);
    }
    EXPECT_EQ(result, c.result);
    // Comparing the whole list also proves that nothing outside the run was written.
    EXPECT_EQ(CellsWithX(), c.written);
    for (const int i : c.written)
      EXPECT_EQ(Cell(i).second, 0x1F);
  }
}

TEST_F(VideoBufferTest, ReadingIsCutAtTheEndOfTheScreenAndGivesTheLengthRead) {
  FillPattern();
  // The 0xEE filler shows which bytes the read left untouched.
  std::vector<uint8_t> cells(4000, 0xEE);
  // The length goes in as bytes wanted and comes back as bytes read: 8 bytes are asked for at
  // 24,78, but only two cells (4 bytes) are left.
  uint16_t length = 8;
  EXPECT_EQ(VioReadCellStr(cells.data(), length, 24, 78), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(cells[0], 'Y');
  // Attributes 78 and 79 are the pattern's column numbers, which confirms the last two cells in
  // order.
  EXPECT_EQ(cells[1], 78);
  EXPECT_EQ(cells[3], 79);
  EXPECT_EQ(cells[4], 0xEE);  // nothing written past what was read

  length = 4000;
  EXPECT_EQ(VioReadCellStr(cells.data(), length, 0, 0), 0);
  EXPECT_EQ(length, 4000);
  // Byte 160 is the character of cell 80, which is row 1, column 0.
  EXPECT_EQ(cells[160], 'B');  // the run went on at the start of row 1

  length = 10;
  // A refused read reports no bytes read.
  EXPECT_EQ(VioReadCellStr(cells.data(), length, 25, 0), kVioInvalidRow);
  EXPECT_EQ(length, 0);
}

TEST_F(VideoBufferTest, ScrollUpMovesTheRectangleAndFillsTheFreedRows) {
  struct Case {
    const char* name;
    uint16_t top, left, bottom, right, lines;
    uint16_t result;
    // The rectangle's rows (top to bottom) as characters after the scroll, on the cut rectangle.
    std::vector<std::string> expected;
  };
  // The rectangle covers rows 2..5 (pattern letters C..F) and columns 10..13. Scrolling 1 line
  // moves D, E and F up and fills the freed bottom row with '.'. A count of 4 or more, up to
  // 0xFFFF, clears the whole rectangle. In the edge case, rows 22..24 and columns 77..79 remain.
  const Case cases[] = {
      {"one line", 2, 10, 5, 13, 1, 0, {"DDDD", "EEEE", "FFFF", "...."}},
      {"two lines", 2, 10, 5, 13, 2, 0, {"EEEE", "FFFF", "....", "...."}},
      {"as many lines as the height clears", 2, 10, 5, 13, 4, 0, {"....", "....", "....", "...."}},
      {"0xFFFF lines clears", 2, 10, 5, 13, 0xFFFF, 0, {"....", "....", "....", "...."}},
      {"zero lines does nothing", 2, 10, 5, 13, 0, 0, {"CCCC", "DDDD", "EEEE", "FFFF"}},
      {"single row", 7, 0, 7, 3, 1, 0, {"...."}},
      {"bottom and right past the edge mean the edge",
       22,
       77,
       0xFFFF,
       0xFFFF,
       1,
       0,
       {"XXX", "YYY", "..."}},
      {"top below bottom does nothing", 6, 0, 5, 3, 1, 0, {}},
      {"top off the screen", 25, 0, 30, 3, 1, kVioInvalidRow, {}},
      {"left off the screen", 0, 80, 3, 90, 1, kVioInvalidColumn, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPattern();
    const uint8_t fill[2] = {'.', 0x70};
    EXPECT_EQ(VioScrollUp(c.top, c.left, c.bottom, c.right, c.lines, fill), c.result);
    // Cuts bottom and right to the screen edge, the same way the call does, so the cases with
    // 0xFFFF compare only rows up to 24 and columns up to 79.
    const int bottom = std::min<int>(c.bottom, kScreenRows - 1);
    const int right = std::min<int>(c.right, kScreenColumns - 1);
    for (int i = 0; i < kCells; ++i) {
      const int row = i / kScreenColumns;
      const int column = i % kScreenColumns;
      const auto [character, attribute] = Cell(i);
      // An empty expected list marks a call that must change nothing, so every cell is checked
      // against the plain pattern.
      const bool inside = row >= c.top && row <= bottom && column >= c.left && column <= right &&
                          !c.expected.empty();
      if (!inside) {
        ASSERT_EQ(character, 'A' + row) << "outside cell " << row << "," << column;
        ASSERT_EQ(attribute, column) << "outside cell " << row << "," << column;
        continue;
      }
      const char expected = c.expected[row - c.top][column - c.left];
      ASSERT_EQ(character, expected) << "cell " << row << "," << column;
      // Freed cells take the fill attribute 0x70. Moved cells keep their column attribute, because
      // scrolling only moves cells up within their column.
      ASSERT_EQ(attribute, expected == '.' ? 0x70 : column) << "cell " << row << "," << column;
    }
  }
}

TEST_F(VideoBufferTest, CursorPositionAndShape) {
  EXPECT_EQ(VioSetCurPos(24, 79), 0);
  uint16_t row = 0, column = 0;
  VioGetCurPos(row, column);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(column, 79);
  EXPECT_EQ(VioSetCurPos(25, 0), kVioInvalidRow);
  EXPECT_EQ(VioSetCurPos(0, 80), kVioInvalidColumn);
  VioGetCurPos(row, column);
  EXPECT_EQ(row, 24);  // a refused position leaves the cursor where it was
  EXPECT_EQ(column, 79);

  // A hidden cursor, then shape 12..15 with attribute 0, which must be stored as given and shown
  // again.
  VioSetCurType({0, 0, 0, kCursorHidden});
  EXPECT_EQ(HeadlessCursorType().attribute, kCursorHidden);
  VioSetCurType({12, 15, 0, 0});
  const CursorInfo shown = HeadlessCursorType();
  EXPECT_EQ(shown.start, 12);
  EXPECT_EQ(shown.end, 15);
  EXPECT_EQ(shown.attribute, 0);
}

TEST_F(VideoBufferTest, DumpsShowGlyphsAndAttributesRowByRow) {
  // Five cells at 1,78: two land at the end of row 1, and three wrap to the start of row 2.
  const uint8_t cells[] = {0xC9, 0x1F, 0xCD, 0x1F, 0xBB, 0x1F, 0x00, 0x4E, 'a', 0x8F};
  VioWrtCellStr(cells, sizeof cells, 1, 78);
  const std::string text = HeadlessText();
  const std::string attributes = HeadlessAttributes();

  // Despite the names, row0 and row1 hold screen rows 1 and 2. The bytes 0xC9, 0xCD and 0xBB
  // appear as box-drawing glyphs, and 0x00 appears as a blank.
  std::string row0(78, ' ');
  row0 += "\u2554\u2550\n";
  std::string row1 = "\u2557 a" + std::string(77, ' ') + "\n";
  std::string blank_row = std::string(80, ' ') + "\n";
  std::string expected_text = blank_row + row0 + row1;
  for (int row = 3; row < kScreenRows; ++row)
    expected_text += blank_row;
  EXPECT_EQ(text, expected_text);

  std::string attribute_row = "";
  for (int i = 0; i < kScreenColumns; ++i)
    attribute_row += "07";
  const std::string attribute_lines_0 = attribute_row + "\n";
  // Each dump line is 80 cells of two hex digits plus a newline, 161 characters. Row 1 keeps 78
  // cells of 07 (156 characters) before 1F1F, and row 2 begins 1F 4E 8F.
  std::string line1 = attribute_row.substr(0, 156) + "1F1F\n";
  std::string line2 = "1F4E8F" + attribute_row.substr(6) + "\n";
  EXPECT_EQ(attributes.substr(0, 3 * 161), attribute_lines_0 + line1 + line2);
  EXPECT_EQ(attributes.size(), 25u * 161u);

  // HeadlessRowBytes gives the raw bytes, so the 0x00 that the text dump shows as a blank stays
  // 0x00 here.
  EXPECT_EQ(HeadlessRowBytes(2), std::string("\xBB\x00"
                                             "a",
                                             3) +
                                     std::string(77, ' '));
}

TEST_F(VideoBufferTest, HeadlessClearFillsWithTheAttributeAndHomesTheCursor) {
  VioSetCurPos(5, 5);
  // Cell 1999 is the last cell of the screen, so the fill attribute reached the very end.
  HeadlessClear(0x1E);
  EXPECT_EQ(Cell(1999), std::make_pair(uint8_t{' '}, uint8_t{0x1E}));
  uint16_t row = 9, column = 9;
  VioGetCurPos(row, column);
  // Both values are unsigned, so a sum of 0 means both the row and the column are 0.
  EXPECT_EQ(row + column, 0);
}

}  // namespace
}  // namespace platform
