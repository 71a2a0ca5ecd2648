#pragma once
// Video stand-in: an 80 x 25 buffer of cells (character byte, PC attribute byte) with the calls
// the user interface draws through. Rows and columns are 0-based, lengths are in bytes (two
// per cell), the video handle is always 0. A run of cells that reaches the end of a row goes on
// at the start of the next row and is cut at the end of the screen, as on a PC text screen.
// Return codes are 0, or kVioInvalidRow / kVioInvalidColumn when a call names a position off
// the screen (nothing is done then); the user interface never looks at them.
//
// Every call first lets a pending interruption reach its handler (see keyboard.h); that handler
// draws (the abort question opens and closes a window) before the call goes on.
//
// Two back ends show the buffer: the terminal (ncursesw; updates reach it in batches, at every
// key look, sleep or explicit VideoFlush) and a headless one for tests and tools
// (headless_screen.h: its cells can be read as text, its keys come from a script). VideoOpen
// chooses one; what each provides is listed in video_backend.h.

#include <cstdint>

namespace platform {

inline constexpr uint16_t kScreenRows = 25;
inline constexpr uint16_t kScreenColumns = 80;
inline constexpr uint16_t kCellBytes = 2;
inline constexpr uint16_t kScreenBytes = kScreenRows * kScreenColumns * kCellBytes;
inline constexpr uint16_t kScreenCells = kScreenRows * kScreenColumns;
static_assert(kScreenBytes == kScreenCells * kCellBytes);

inline constexpr uint16_t kVioInvalidRow = 358;
inline constexpr uint16_t kVioInvalidColumn = 359;
inline constexpr uint8_t kBlankAttribute = 0x07;  // the screen's cells at start: grey on black

enum class VideoBackend { kHeadless, kTerminal };

// Brings the video and keyboard stand-ins up. The terminal back end switches to the alternate
// screen; the screen buffer starts blank (blanks in attribute 0x07), the cursor at 0,0, visible.
// Opening the headless back end also resets its keyboard script and clock. Returns false (and
// stays on the headless back end) when there is no terminal, TERM names no known terminal or
// the terminal cannot place its cursor. A terminal smaller than 80 x 25 is no failure: it shows
// a notice until it is made large enough. While open, SIGINT raises the interruption, and the
// terminal is given back at process exit (exit, return from main) and on SIGTERM, SIGHUP,
// SIGQUIT and the fatal signals.
bool VideoOpen(VideoBackend backend);
// Gives the terminal back as it was (main screen, cursor, modes). Safe to call more than once.
void VideoClose();
// Pushes pending changes to the terminal now. Nothing for the headless back end.
void VideoFlush();
VideoBackend CurrentVideoBackend();

struct CursorInfo {
  uint16_t start = 0;      // first scan line
  uint16_t end = 0;        // last scan line
  uint16_t width = 0;      // 0: default
  uint16_t attribute = 0;  // 0xFFFF hides the cursor
};
inline constexpr uint16_t kCursorHidden = 0xFFFF;
// The shape at VideoOpen: the underline of a 16-line cell, visible.
inline constexpr CursorInfo kDefaultCursor = {14, 15, 0, 0};

// Size of the screen buffer in bytes (rows x columns x 2).
uint16_t VioGetBuf(uint16_t& size_bytes, uint16_t handle = 0);
// Reads length bytes of cells from row, column on; length comes back as the bytes read.
uint16_t VioReadCellStr(uint8_t* cells, uint16_t& length, uint16_t row, uint16_t column,
                        uint16_t handle = 0);
// Writes length bytes of cells from row, column on.
uint16_t VioWrtCellStr(const uint8_t* cells, uint16_t length, uint16_t row, uint16_t column,
                       uint16_t handle = 0);
// Writes one cell (character, attribute) times times from row, column on.
uint16_t VioWrtNCell(const uint8_t* cell, uint16_t times, uint16_t row, uint16_t column,
                     uint16_t handle = 0);
// Scrolls the rectangle top..bottom, left..right (inclusive) up by lines rows, filling the rows
// freed at the bottom with cell. lines at or above the rectangle's height (0xFFFF) clears it;
// lines 0 does nothing. A bottom or right beyond the screen (0xFFFF) means the screen's edge.
uint16_t VioScrollUp(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, uint16_t lines,
                     const uint8_t* cell, uint16_t handle = 0);
uint16_t VioGetCurPos(uint16_t& row, uint16_t& column, uint16_t handle = 0);
uint16_t VioSetCurPos(uint16_t row, uint16_t column, uint16_t handle = 0);
// Hides the cursor (attribute 0xFFFF) or shows it with the shape start..end of a 16-line cell;
// the terminal shows a shape taller than half the cell as a block, a lower one as an underline.
uint16_t VioSetCurType(const CursorInfo& info, uint16_t handle = 0);

}  // namespace platform
