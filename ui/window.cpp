/*
 * Keeps the open windows in a linked list in opening order, each built in a block from
 * os::MemAlloc with two cell copies: under, filled from the screen when the window is drawn, and
 * look, filled when it is hidden. OpenWindow appends and draws, CloseWindow writes under back and
 * frees the window and all later ones, HideWindow saves look and writes under back, and
 * ReshowWindow writes look again. Every screen access goes through ScreenWrite and ScreenRead,
 * which cut runs at the screen edges with VisiblePart.
 */
#include "ui/window.h"

#include <algorithm>
#include <new>
#include <vector>

#include "os/file_services.h"
#include "ui/colour_schemes.h"

namespace ui {

namespace {

constexpr int kCell = platform::kCellBytes;
constexpr int kRows = platform::kScreenRows;
constexpr int kColumns = platform::kScreenColumns;
constexpr uint8_t kOffScreenCharacter = 0x20;
constexpr uint8_t kOffScreenAttribute = 0x07;

// The part of a run of count cells at screen (row, column) that lies on the screen: the index
// of its first cell within the run and the number of cells. Nothing when the row is off screen.
struct Visible {
  int skip = 0;
  int count = 0;
};

// Example: row 3, column -2, count 5 gives first 0, end 3, so skip 2 and count 3; column 78, count
// 5 gives skip 0 and count 2.
Visible VisiblePart(int row, int column, int count) {
  Visible v;
  if (row < 0 || row >= kRows || count <= 0) return v;
  int first = std::max(column, 0);
  int end = std::min(column + count, kColumns);
  if (end <= first) return v;
  v.skip = first - column;
  v.count = end - first;
  return v;
}

// The source pointer moves past the skipped cells, so the cells cut off on the left are dropped
// rather than shifted onto the screen.
void ScreenWrite(int row, int column, const uint8_t* cells, int count) {
  Visible v = VisiblePart(row, column, count);
  if (v.count == 0) return;
  platform::VioWrtCellStr(cells + v.skip * kCell, static_cast<uint16_t>(v.count * kCell),
                          static_cast<uint16_t>(row), static_cast<uint16_t>(column + v.skip));
}

// Every cell is set to a blank with attribute 0x07 first, so the cells that are not read from the
// screen keep that value.
void ScreenRead(int row, int column, uint8_t* cells, int count) {
  for (int i = 0; i < count; ++i) {
    cells[i * kCell] = kOffScreenCharacter;
    cells[i * kCell + 1] = kOffScreenAttribute;
  }
  Visible v = VisiblePart(row, column, count);
  if (v.count == 0) return;
  uint16_t length = static_cast<uint16_t>(v.count * kCell);
  platform::VioReadCellStr(cells + v.skip * kCell, length, static_cast<uint16_t>(row),
                           static_cast<uint16_t>(column + v.skip));
}

// A negative width or height counts as 0, so such a rectangle gets an empty copy and its row loops
// do nothing.
int CopyCells(const Window& w) {
  return std::max<int>(w.full_width, 0) * std::max<int>(w.full_height, 0);
}

// Copies are stored row after row, full_width cells per row, so row r starts r * full_width cells
// in.
uint8_t* RowOf(uint8_t* copy, const Window& w, int r) {
  return copy + static_cast<std::size_t>(r) * std::max<int>(w.full_width, 0) * kCell;
}

// At least one byte is asked for, so a window with an empty copy still gets its own block to free
// later.
void* Obtain(std::size_t bytes) {
  void* block = nullptr;
  os::MemAlloc(block, static_cast<uint32_t>(std::max<std::size_t>(bytes, 1)));
  return block;
}

// The Window was built with placement new in an Obtain block, so its destructor runs explicitly
// before that block is freed.
void FreeWindow(Window* w) {
  os::MemFree(w->look);
  os::MemFree(w->under);
  w->~Window();
  os::MemFree(w);
}

// Darkens the screen cell at offset (x, y): dark grey on black, a dark shade becomes light.
void DarkenCell(const Window& w, int x, int y) {
  uint8_t cell[kCell];
  ReadCellsAt(w, static_cast<int16_t>(x), static_cast<int16_t>(y), cell, 1);
  if (cell[0] == kShadeDark) cell[0] = kShadeLight;
  cell[1] = kShadowAttribute;
  WriteCellsAt(w, static_cast<int16_t>(x), static_cast<int16_t>(y), cell, 1);
}

// Builds one line of inner_width + 2 cells: left, inner_width copies of middle, then right.
// DrawWindow calls it after reducing inner_width, so the line ends just before the shadow column.
void FrameRow(const Window& w, int y, uint8_t left, uint8_t middle, uint8_t right,
              uint8_t attribute) {
  std::vector<uint8_t> cells(static_cast<std::size_t>(w.inner_width + 2) * kCell);
  for (int i = 0; i < w.inner_width + 2; ++i) {
    cells[i * kCell] = i == 0 ? left : (i == w.inner_width + 1 ? right : middle);
    cells[i * kCell + 1] = attribute;
  }
  WriteCellsAt(w, 0, static_cast<int16_t>(y), cells.data(), w.inner_width + 2);
}

// The covered cells are saved into under before anything is drawn, so they hold the screen as it
// was before the window.
void DrawWindow(Window& w) {
  for (int r = 0; r < w.full_height; ++r) {
    ScreenRead(w.corner_row + r, w.corner_column, RowOf(w.under, w, r), w.full_width);
  }
  const ColourScheme& scheme = Scheme(w.scheme);
  if (IsFramed(w)) {
    // Two for the frame lines on either side; the shadow style takes one more for its column and
    // row. Example: a 20 x 10 shadowed window gets a 17 x 7 text area, frame columns 0 to 18,
    // shadow column 19 and shadow row 9.
    int16_t border = w.style == kStyleFrame ? 2 : 3;
    w.inner_width = static_cast<int16_t>(w.inner_width - border);
    w.inner_height = static_cast<int16_t>(w.inner_height - border);
    // A window without columns has no frame to show; one without text rows still shows its top
    // and bottom frame lines and its shadow.
    if (w.inner_width < 1 || w.inner_height < 0) return;
    // Both the frame and the fill cells inside it take attribute A2; only plain windows use A0.
    const uint8_t frame = scheme.attr[2];
    const int shadow_x = w.inner_width + 2;
    FrameRow(w, 0, kFrameTopLeft, kFrameHorizontal, kFrameTopRight, frame);
    for (int y = 1; y <= w.inner_height + 1; ++y) {
      if (y <= w.inner_height) {
        FrameRow(w, y, kFrameVertical, scheme.fill, kFrameVertical, frame);
      } else {
        FrameRow(w, y, kFrameBottomLeft, kFrameHorizontal, kFrameBottomRight, frame);
      }
      // The shadow column starts one row below the top frame line and goes down to the bottom
      // frame line.
      if (w.style == kStyleFrameShadow) DarkenCell(w, shadow_x, y);
    }
    // The shadow row starts one column right of the window's left edge and ends at the shadow
    // column, which gives the offset shadow.
    if (w.style == kStyleFrameShadow) {
      for (int x = 1; x <= shadow_x; ++x)
        DarkenCell(w, x, w.inner_height + 2);
    }
    return;
  }
  // Every style other than 2 and 3 ends here. The inner size stays equal to the full size, and
  // every cell is filled.
  for (int r = 0; r < w.full_height; ++r) {
    WriteCellRepeatAt(w, 0, static_cast<int16_t>(r), scheme.fill, scheme.attr[0], w.full_width);
  }
}

// Walks the list from its first window each time; returns null on an empty list.
Window* LastWindow() {
  Window* w = Windows().first;
  while (w != nullptr && w->next != nullptr)
    w = w->next;
  return w;
}

// Frees w and every window after it, without touching the screen.
void FreeFrom(Window* w) {
  while (w != nullptr) {
    Window* next = w->next;
    FreeWindow(w);
    w = next;
  }
}

}  // namespace

WindowListState& Windows() {
  static WindowListState state;
  return state;
}

// Both pointers are cleared after freeing, so no window is left current.
void ResetWindows() {
  FreeFrom(Windows().first);
  Windows() = WindowListState{};
}

bool IsFramed(const Window& window) {
  return window.style == kStyleFrame || window.style == kStyleFrameShadow;
}

// On a plain window there is no frame, so text column 1 is the left edge (offset 0).
int16_t TextOffsetX(const Window& window, int16_t column) {
  return IsFramed(window) ? column : static_cast<int16_t>(column - 1);
}

int16_t TextOffsetY(const Window& window, int16_t row) {
  return IsFramed(window) ? row : static_cast<int16_t>(row - 1);
}

void WriteCellsAt(const Window& window, int16_t x, int16_t y, const uint8_t* cells, int count) {
  ScreenWrite(window.corner_row + y, window.corner_column + x, cells, count);
}

// Clipped like ScreenWrite, but the count handed on is in cells, and only the start column moves,
// because every cell is the same.
void WriteCellRepeatAt(const Window& window, int16_t x, int16_t y, uint8_t character,
                       uint8_t attribute, int count) {
  int row = window.corner_row + y;
  int column = window.corner_column + x;
  Visible v = VisiblePart(row, column, count);
  if (v.count == 0) return;
  const uint8_t cell[kCell] = {character, attribute};
  platform::VioWrtNCell(cell, static_cast<uint16_t>(v.count), static_cast<uint16_t>(row),
                        static_cast<uint16_t>(column + v.skip));
}

void ReadCellsAt(const Window& window, int16_t x, int16_t y, uint8_t* cells, int count) {
  ScreenRead(window.corner_row + y, window.corner_column + x, cells, count);
}

// The rectangle's 1-based position becomes the 0-based corner. Both copies start zeroed.
uint16_t OpenWindow(WindowRect rect, uint8_t style, uint8_t scheme) {
  Window* w = new (Obtain(sizeof(Window))) Window;
  w->corner_column = static_cast<int16_t>(rect.column - 1);
  w->corner_row = static_cast<int16_t>(rect.row - 1);
  w->inner_width = w->full_width = rect.width;
  w->inner_height = w->full_height = rect.height;
  w->style = style;
  w->scheme = scheme;
  const std::size_t copy_bytes = static_cast<std::size_t>(CopyCells(*w)) * kCell;
  w->look = static_cast<uint8_t*>(Obtain(copy_bytes));
  w->under = static_cast<uint8_t*>(Obtain(copy_bytes));
  std::fill_n(w->look, copy_bytes, 0);
  std::fill_n(w->under, copy_bytes, 0);

  // The number is the window's place in the list. Example: with two windows already open, the loop
  // counts twice and returns 3.
  uint16_t number = 1;
  Window* last = LastWindow();
  if (last == nullptr) {
    Windows().first = w;
  } else {
    last->next = w;
    w->previous = last;
    for (Window* p = Windows().first; p != w; p = p->next)
      ++number;
  }
  Windows().current = w;
  DrawWindow(*w);
  return number;
}

// The covered cells go back before anything is unlinked or freed.
void CloseWindow() {
  WindowListState& list = Windows();
  Window* w = list.current;
  if (w == nullptr) return;
  for (int r = 0; r < w->full_height; ++r) {
    ScreenWrite(w->corner_row + r, w->corner_column, RowOf(w->under, *w, r), w->full_width);
  }
  Window* previous = w->previous;
  // The windows after the closed one leave the list with it; nothing can reach them any more.
  FreeFrom(w);
  if (previous == nullptr) {
    list.first = nullptr;
  } else {
    previous->next = nullptr;
  }
  // Hidden windows are passed over going backwards. When every earlier window is hidden, none is
  // current.
  list.current = previous;
  while (list.current != nullptr && list.current->hidden != 0) {
    list.current = list.current->previous;
  }
}

// Row by row, the screen is saved into look before under is written over it.
void HideWindow() {
  Window* w = Windows().current;
  if (w == nullptr) return;
  w->hidden = 1;
  for (int r = 0; r < w->full_height; ++r) {
    ScreenRead(w->corner_row + r, w->corner_column, RowOf(w->look, *w, r), w->full_width);
    ScreenWrite(w->corner_row + r, w->corner_column, RowOf(w->under, *w, r), w->full_width);
  }
  // The previous window becomes current even when it is hidden itself.
  Windows().current = w->previous;
}

// Example: with windows 1 to 3 and 3 hidden, current is 2; the call moves to 3, finds it hidden,
// and writes its look back. At the last window, current stays put.
void ReshowWindow() {
  WindowListState& list = Windows();
  if (list.current == nullptr) {
    list.current = list.first;
  } else if (list.current->next != nullptr) {
    list.current = list.current->next;
  }
  Window* w = list.current;
  // A window that is not hidden already shows its look; only hidden ones are drawn again.
  if (w == nullptr || w->hidden == 0) return;
  w->hidden = 0;
  for (int r = 0; r < w->full_height; ++r) {
    ScreenWrite(w->corner_row + r, w->corner_column, RowOf(w->look, *w, r), w->full_width);
  }
}

// Number 0 or 1 leaves the loop unrun (first window); a number past the end stops at the last
// window.
void SelectWindow(uint16_t number) {
  Window* w = Windows().first;
  if (w == nullptr) return;
  for (uint16_t i = 1; i < number && w->next != nullptr; ++i)
    w = w->next;
  Windows().current = w;
}

// Only stores the position; PlaceCursor moves the hardware cursor.
void SetCursor(int16_t column, int16_t row) {
  Window* w = Windows().current;
  if (w == nullptr) return;
  if (column >= 0) w->cursor_column = column;
  if (row >= 0) w->cursor_row = row;
}

CursorPosition GetCursor() {
  Window* w = Windows().current;
  if (w == nullptr) return {};
  return {w->cursor_column, w->cursor_row};
}

// A cursor cell off the screen leaves the hardware cursor where it was.
void PlaceCursor() {
  Window* w = Windows().current;
  if (w == nullptr) return;
  int row = w->corner_row + w->cursor_row;
  int column = w->corner_column + w->cursor_column;
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return;
  platform::VioSetCurPos(static_cast<uint16_t>(row), static_cast<uint16_t>(column));
}

// The inner width is limited to 0 to 80, so the probe and bar arrays are never overrun. Example
// for -1: inner width 10 and text "File  Edit" give 4.
int16_t HighlightBar(int16_t column, int16_t row, int16_t length) {
  Window* w = Windows().current;
  if (w == nullptr) return 0;
  const int inner = std::clamp<int>(w->inner_width, 0, kBarCells);
  int used = length;
  if (length == 0) {
    used = inner;
  } else if (length == -1) {
    used = 0;
    uint8_t probe[kBarCells * kCell];
    ReadCellsAt(*w, column, row, probe, inner);
    while (used < inner && probe[used * kCell] != ' ')
      ++used;
  }
  // Explicit lengths are cut to 0 to 80 too, so a length below -1 recolours nothing.
  used = std::clamp(used, 0, kBarCells);
  // The bar copy holds every cell the bar may cover, so RemoveHighlight puts all of them back.
  ReadCellsAt(*w, column, row, w->bar.data(), std::max(inner, used));
  uint8_t cells[kBarCells * kCell];
  std::copy_n(w->bar.data(), used * kCell, cells);
  const uint8_t mix = Scheme(w->scheme).attr[3];
  for (int i = 0; i < used; ++i) {
    uint8_t& attribute = cells[i * kCell + 1];
    // Inverts the foreground, drops the background, then adds A3. Example: 0x17 with A3 0x70
    // becomes 0x78; 0x1F becomes 0x70.
    attribute = static_cast<uint8_t>((~attribute & 0x0F) | mix);
  }
  WriteCellsAt(*w, column, row, cells, used);
  w->bar_bytes = static_cast<int16_t>(used * kCell);
  w->bar_column = column;
  w->bar_row = row;
  return static_cast<int16_t>(used);
}

// Writes back bar_bytes / 2 cells. Before any HighlightBar that is zero cells, and a repeated call
// writes the same cells again.
void RemoveHighlight() {
  Window* w = Windows().current;
  if (w == nullptr) return;
  WriteCellsAt(*w, w->bar_column, w->bar_row, w->bar.data(), w->bar_bytes / kCell);
}

// Example: inner width 10 and cursor column 4 clear 7 cells, at offsets 4 to 10 of that row.
void ClearToRowEnd(int16_t row) {
  Window* w = Windows().current;
  if (w == nullptr) return;
  if (w->cursor_column > w->inner_width) return;
  const ColourScheme& scheme = Scheme(w->scheme);
  WriteCellRepeatAt(*w, w->cursor_column, row, scheme.fill, scheme.attr[0],
                    w->inner_width - w->cursor_column + 1);
}

}  // namespace ui
