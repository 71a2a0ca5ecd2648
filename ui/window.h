#pragma once
// Windows: rectangles drawn straight onto the screen, plain, framed, or framed with a shadow,
// in one of the nine colour schemes. Each open window remembers what it covers, so closing it
// puts the screen back; it can be hidden (keeping its look) and shown again; it keeps a text
// cursor; and one run of its cells can be recoloured as a highlight bar.
//
// Positions. A WindowRect is 1-based on the screen. Inside a window an offset (x, y) names the
// cell x columns right of and y rows below its top-left cell. The text cursor (column, row)
// names, on a framed window, the cell at offset (column, row) (so (1, 1) is the first cell
// inside the frame); on a plain window the cell at offset (column - 1, row - 1).
//
// Cells outside the 80 x 25 screen are neither drawn nor read (what they would cover comes back
// as blanks), so a rectangle past the screen edge never spills onto other rows.
//
// Drawing is re-entrant. Every video call first lets a pending interruption (Ctrl+C, SIGINT) in,
// and its handler, the abort question (screen_session.h), opens a message box at the end of the
// window list, draws it over whatever the screen shows, waits for the answer, closes the box and
// makes the interrupted window current again, all before the interrupted call goes on. So every
// operation below, and all drawing above them, may be interrupted between any two of its video
// calls: half-way through opening, closing, hiding or showing a window as much as while text is
// written. What keeps that safe, and must stay so:
// - The box puts back exactly the cells it covered: cells read before a video call are still
//   what the screen shows after it.
// - The window list is whole at every video call: OpenWindow links the new window in and makes
//   it current before it draws; CloseWindow unlinks it only after putting back what it covered.
// - An open Window never moves, so a reference to it stays valid across the question.

#include <array>
#include <cstdint>

#include "platform/video.h"

namespace ui {

struct WindowRect {
  int16_t column = 1;  // 1-based screen column of the top-left cell
  int16_t row = 1;     // 1-based screen row of the top-left cell
  int16_t width = 0;
  int16_t height = 0;
};

// FrameStyle values; any other value draws a plain window.
inline constexpr uint8_t kStylePlain = 0;
inline constexpr uint8_t kStylePlainLine = 1;
inline constexpr uint8_t kStyleFrame = 2;
inline constexpr uint8_t kStyleFrameShadow = 3;

// Frame characters (code page 437 box drawing).
inline constexpr uint8_t kFrameTopLeft = 0xD5;
inline constexpr uint8_t kFrameHorizontal = 0xCD;
inline constexpr uint8_t kFrameTopRight = 0xB8;
inline constexpr uint8_t kFrameVertical = 0xB3;
inline constexpr uint8_t kFrameBottomLeft = 0xD4;
inline constexpr uint8_t kFrameBottomRight = 0xBE;
// Shadows darken cells to dark grey on black and turn a dark shade into a light one.
inline constexpr uint8_t kShadowAttribute = 0x08;
inline constexpr uint8_t kShadeDark = 0xB2;
inline constexpr uint8_t kShadeLight = 0xB0;

inline constexpr int kBarCells = 80;  // room of a window's highlight-bar copy
static_assert(kBarCells == platform::kScreenColumns, "a bar never needs more than a screen row");

struct Window {
  Window* previous = nullptr;
  Window* next = nullptr;
  int16_t corner_column = 0;  // 0-based screen position of the top-left cell
  int16_t corner_row = 0;
  int16_t inner_width = 0;  // the text area (full size minus 2 framed, minus 3 with shadow)
  int16_t inner_height = 0;
  int16_t full_width = 0;  // the rectangle, shadow included
  int16_t full_height = 0;
  int16_t cursor_column = 1;  // text cursor, see the position rules above
  int16_t cursor_row = 1;
  uint8_t* look = nullptr;   // what the window showed when it was hidden (cells)
  uint8_t* under = nullptr;  // what the rectangle covered when it was opened (cells)
  uint8_t style = kStylePlain;
  uint8_t scheme = 0;
  std::array<uint8_t, kBarCells * platform::kCellBytes> bar{};  // cells before recolouring
  int16_t bar_bytes = 0;
  int16_t bar_column = 0;
  int16_t bar_row = 0;
  uint8_t hidden = 0;
};

// The window list (in the order of opening) and the current window.
struct WindowListState {
  Window* first = nullptr;
  Window* current = nullptr;
};

WindowListState& Windows();
// Gives every window back without touching the screen. For tests.
void ResetWindows();

inline Window* CurrentWindow() {
  return Windows().current;
}
bool IsFramed(const Window& window);

// Opens, draws and makes current a new window at the end of the list; returns its number
// (its 1-based position in the list). Memory that cannot be obtained: runtime error 216.
uint16_t OpenWindow(WindowRect rect, uint8_t style, uint8_t scheme);
// Puts back what the current window covered and frees it; the windows after it leave the list
// too. Its previous window that is not hidden becomes current. Nothing without a current window.
void CloseWindow();
// Takes the current window off the screen, keeping its look; its previous window becomes current.
void HideWindow();
// Brings back the window after the current one (the first window when none is current).
void ReshowWindow();
// Makes window n current (1 or less: the first; beyond the last: the last).
// REQUIRES: at least one open window.
void SelectWindow(uint16_t number);

// The current window's text cursor; a negative value leaves that coordinate unchanged.
// REQUIRES (these and the three below): a current window.
void SetCursor(int16_t column, int16_t row);
struct CursorPosition {
  int16_t column = 0;
  int16_t row = 0;
};
CursorPosition GetCursor();
// Puts the hardware cursor on the cell at offset (cursor column, cursor row).
void PlaceCursor();

// Recolours length cells at offset (column, row): each gets ((NOT attribute) AND 0x0F) OR A3.
// Length 0 is the inner width; -1 is the cells before the first blank within the inner width.
// Returns the length used; the cells before recolouring are kept for RemoveHighlight.
int16_t HighlightBar(int16_t column, int16_t row, int16_t length);
// Puts back the cells of the last HighlightBar.
void RemoveHighlight();
// Clears row from the cursor column to the end of the text area (fill character in A0).
void ClearToRowEnd(int16_t row);

// Screen access at offsets of a window, cut at the screen edges. Lengths are cells.
void WriteCellsAt(const Window& window, int16_t x, int16_t y, const uint8_t* cells, int count);
void WriteCellRepeatAt(const Window& window, int16_t x, int16_t y, uint8_t character,
                       uint8_t attribute, int count);
void ReadCellsAt(const Window& window, int16_t x, int16_t y, uint8_t* cells, int count);
// The offset of the text cursor's cell.
int16_t TextOffsetX(const Window& window, int16_t column);
int16_t TextOffsetY(const Window& window, int16_t row);

}  // namespace ui
