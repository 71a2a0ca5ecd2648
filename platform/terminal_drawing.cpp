#include "platform/terminal_drawing.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "platform/code_page_437.h"
#include "platform/screen_state.h"
#include "platform/terminal_colour_pairs.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_cursor.h"
#include "platform/terminal_session.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_size_notice.h"

namespace platform::terminal {
namespace {

// dirty holds one bit per cell. any_dirty and cursor_dirty let Flush return without scanning the
// bitset when nothing changed.
struct Changes {
  std::bitset<kScreenCells> dirty;
  bool any_dirty = false;
  bool cursor_dirty = false;
};

Changes& Marked() {
  static Changes changes;
  return changes;
}

// The terminal's own character for a line-drawing shape (known only once ncurses runs).
chtype LineCharacter(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::kVertical:
      return ACS_VLINE;
    case LineGlyph::kHorizontal:
      return ACS_HLINE;
    case LineGlyph::kUpperLeft:
      return ACS_ULCORNER;
    case LineGlyph::kUpperRight:
      return ACS_URCORNER;
    case LineGlyph::kLowerLeft:
      return ACS_LLCORNER;
    case LineGlyph::kLowerRight:
      return ACS_LRCORNER;
    case LineGlyph::kLeftTee:
      return ACS_LTEE;
    case LineGlyph::kRightTee:
      return ACS_RTEE;
    case LineGlyph::kTopTee:
      return ACS_TTEE;
    case LineGlyph::kBottomTee:
      return ACS_BTEE;
    case LineGlyph::kCross:
      return ACS_PLUS;
    case LineGlyph::kShade:
      return ACS_CKBOARD;
    case LineGlyph::kBlock:  // drawn as a blank in the glyph's colour
    case LineGlyph::kNone:
      break;
  }
  // Block and kNone fall through to a blank. CellCharacter never asks for a block here, because it
  // draws a block as a blank with exchanged colours.
  return ' ';
}

// A PC attribute with its foreground and background colours exchanged: a blank in it shows the
// colour that a block glyph would show.
uint8_t ColoursExchanged(uint8_t attribute) {
  constexpr int kNibble = 4;
  // The low nibble moves up and the high nibble moves down; the cast drops the bits shifted past
  // eight. For example, 0x1E gives (0x1E0 | 0x01) cut to 0xE1.
  return static_cast<uint8_t>((attribute << kNibble) | (attribute >> kNibble));
}

cchar_t CellCharacter(uint8_t byte, uint8_t attribute) {
  wchar_t text[2] = {L' ', L'\0'};
  attr_t attributes = A_NORMAL;
  // In UTF-8 the code-page byte maps straight to its Unicode character, so the line-drawing and
  // look-alike paths below are never used.
  if (Session().utf8) {
    text[0] = static_cast<wchar_t>(Cp437ToUnicode(byte));
  } else {
    const LineGlyph glyph = Cp437LineGlyph(byte);
    if (glyph == LineGlyph::kNone) {
      text[0] = static_cast<wchar_t>(static_cast<unsigned char>(Cp437AsciiStandIn(byte)));
    } else if (glyph == LineGlyph::kBlock) {
      attribute = ColoursExchanged(attribute);
    } else {
      const chtype drawn = LineCharacter(glyph);
      text[0] = static_cast<wchar_t>(drawn & A_CHARTEXT);
      // The chtype is split into its character and its non-colour attribute bits, such as the
      // alternate-set flag. Colour is left out because it comes from the pair chosen below.
      attributes |= drawn & (A_ATTRIBUTES & ~A_COLOR);
    }
  }
  const int colours = ColourCount();
  const CellLook look = LookOfAttribute(attribute, colours);
  if (look.bold) attributes |= A_BOLD;
  if (look.reverse) attributes |= A_REVERSE;
  if (look.dim) attributes |= A_DIM;
  // With no colours, pair 0 is used and the cell's look rests only on bold, reverse and dim.
  const int16_t pair = colours > 0 ? PairFor(look.foreground, look.background) : 0;
  cchar_t cell;
  setcchar(&cell, text, attributes, pair, nullptr);
  return cell;
}

// Each row is scanned on its own, and column restarts at zero, so a run never crosses a row. A run
// of consecutive dirty cells is built into run and written with one call. For example, dirty
// columns 3 to 5 give first = 3 and length = 3. Byte offset holds the character and offset + 1 the
// attribute.
void DrawDirtyCells() {
  const Changes& changes = Marked();
  const ScreenState& screen = Screen();
  std::array<cchar_t, kScreenColumns> run;
  for (int row = 0; row < kScreenRows; ++row) {
    int column = 0;
    while (column < kScreenColumns) {
      if (!changes.dirty[row * kScreenColumns + column]) {
        ++column;
        continue;
      }
      const int first = column;
      int length = 0;
      while (column < kScreenColumns && changes.dirty[row * kScreenColumns + column]) {
        const std::size_t offset = (row * kScreenColumns + column) * kCellBytes;
        run[length++] = CellCharacter(screen.cells[offset], screen.cells[offset + 1]);
        ++column;
      }
      mvwadd_wchnstr(stdscr, row, first, run.data(), length);
    }
  }
}

}  // namespace

// A range that starts or ends partway into a cell marks that whole cell. The last cell is clamped
// to the buffer's end, so a range starting past it marks no cell but still sets any_dirty. A count
// of zero changes nothing.
void MarkDirty(std::size_t first_byte, std::size_t count) {
  if (count == 0) return;
  Changes& changes = Marked();
  const std::size_t last_cell =
      std::min<std::size_t>((first_byte + count - 1) / kCellBytes, kScreenCells - 1);
  for (std::size_t cell = first_byte / kCellBytes; cell <= last_cell; ++cell) {
    changes.dirty.set(cell);
  }
  changes.any_dirty = true;
}

void MarkCursorDirty() {
  Marked().cursor_dirty = true;
}

void MarkAll() {
  Changes& changes = Marked();
  changes.dirty.set();
  changes.any_dirty = true;
  changes.cursor_dirty = true;
}

void ForgetChanges() {
  Changes& changes = Marked();
  changes.dirty.reset();
  changes.any_dirty = false;
  changes.cursor_dirty = false;
}

// Order matters here. A retaken terminal first follows its size. While the size notice shows,
// Flush returns with the marks kept, so they are drawn later.
void Flush() {
  if (!IsOpen()) return;
  if (TakeRetakenFlag()) FollowSize();
  Changes& changes = Marked();
  if (TooSmall() || (!changes.any_dirty && !changes.cursor_dirty)) return;
  const CursorInfo& cursor = Screen().cursor_type;
  const bool hidden = cursor.attribute == kCursorHidden;
  if (hidden) ShowCursor(cursor);  // before drawing, so that no cursor runs over the screen
  BeginPairRound();
  DrawDirtyCells();
  // When the pair cache restarted during the round, every cell is marked and drawn again with the
  // pairs that now hold.
  if (PairsStartedAfresh()) {
    // Cells drawn before the pair cache started afresh may name pairs that now mean something
    // else.
    changes.dirty.set();
    DrawDirtyCells();
  }
  // The cursor is moved last, so that ncurses leaves the terminal's cursor at the buffer's cursor
  // position after doupdate.
  wmove(stdscr, Screen().cursor_row, Screen().cursor_column);
  wnoutrefresh(stdscr);
  doupdate();
  if (!hidden) ShowCursor(cursor);
  // Marks are cleared only after a full update, and the early returns above keep them.
  ForgetChanges();
}

}  // namespace platform::terminal
