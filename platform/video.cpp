// The video stand-in's buffer and its Vio calls. A position names a byte offset into the
// row-major buffer (row * 80 + column) * 2; a run of cells simply continues at the following
// offsets, which is what makes it wrap to the next row, and it is cut at the end of the buffer.

#include <algorithm>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/screen_state.h"
#include "platform/video.h"
#include "platform/video_backend.h"

namespace platform {
namespace {

constexpr std::size_t kRowBytes = kScreenColumns * kCellBytes;

void FillBlank(ScreenState& screen, uint8_t attribute) {
  for (std::size_t offset = 0; offset < kScreenBytes; offset += kCellBytes) {
    screen.cells[offset] = ' ';
    screen.cells[offset + 1] = attribute;
  }
}

// What every Vio call does first: let the back end look at its input, then a pending
// interruption in. The interrupt handler draws (the abort question opens and closes a window)
// before the call goes on.
void EnterVideoCall() {
  Backend().video_call();
  NoteVideoActivity();
  PollInterrupt();
}

// Checks a position; returns 0 or the Vio error, and the byte offset of the position.
uint16_t CheckPosition(uint16_t row, uint16_t column, std::size_t& offset) {
  if (row >= kScreenRows) return kVioInvalidRow;
  if (column >= kScreenColumns) return kVioInvalidColumn;
  offset = (static_cast<std::size_t>(row) * kScreenColumns + column) * kCellBytes;
  return 0;
}

// Stores bytes at offset (already cut to the buffer) and marks what changed.
void StoreBytes(std::size_t offset, const uint8_t* bytes, std::size_t count) {
  ScreenState& screen = Screen();
  std::size_t first_changed = count;
  std::size_t last_changed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (screen.cells[offset + i] != bytes[i]) {
      screen.cells[offset + i] = bytes[i];
      first_changed = std::min(first_changed, i);
      last_changed = i;
    }
  }
  if (first_changed < count) {
    screen.backend->cells_changed(offset + first_changed, last_changed - first_changed + 1);
  }
}

}  // namespace

ScreenState& Screen() {
  static ScreenState screen;
  return screen;
}

const VideoBackendVerbs& Backend() {
  return *Screen().backend;
}

bool VideoOpen(VideoBackend backend) {
  const VideoBackendVerbs& chosen =
      backend == VideoBackend::kTerminal ? kTerminalBackend : kHeadlessBackend;
  VideoClose();
  ScreenState& screen = Screen();
  FillBlank(screen, kBlankAttribute);
  screen.cursor_row = 0;
  screen.cursor_column = 0;
  screen.cursor_type = kDefaultCursor;
  if (!chosen.open()) return false;
  screen.backend = &chosen;
  return true;
}

void VideoClose() {
  Backend().close();
  Screen().backend = &kHeadlessBackend;
}

void VideoFlush() {
  Backend().flush();
}

VideoBackend CurrentVideoBackend() {
  return Backend().kind;
}

uint16_t VioGetBuf(uint16_t& size_bytes, uint16_t /*handle*/) {
  EnterVideoCall();
  size_bytes = kScreenBytes;
  return 0;
}

uint16_t VioReadCellStr(uint8_t* cells, uint16_t& length, uint16_t row, uint16_t column,
                        uint16_t /*handle*/) {
  EnterVideoCall();
  std::size_t offset = 0;
  if (const uint16_t error = CheckPosition(row, column, offset); error != 0) {
    length = 0;
    return error;
  }
  const std::size_t count = std::min<std::size_t>(length, kScreenBytes - offset);
  std::memcpy(cells, Screen().cells.data() + offset, count);
  length = static_cast<uint16_t>(count);
  return 0;
}

uint16_t VioWrtCellStr(const uint8_t* cells, uint16_t length, uint16_t row, uint16_t column,
                       uint16_t /*handle*/) {
  EnterVideoCall();
  std::size_t offset = 0;
  if (const uint16_t error = CheckPosition(row, column, offset); error != 0) return error;
  StoreBytes(offset, cells, std::min<std::size_t>(length, kScreenBytes - offset));
  return 0;
}

uint16_t VioWrtNCell(const uint8_t* cell, uint16_t times, uint16_t row, uint16_t column,
                     uint16_t /*handle*/) {
  EnterVideoCall();
  std::size_t offset = 0;
  if (const uint16_t error = CheckPosition(row, column, offset); error != 0) return error;
  const std::size_t count = std::min<std::size_t>(times, (kScreenBytes - offset) / kCellBytes);
  for (std::size_t i = 0; i < count; ++i)
    StoreBytes(offset + i * kCellBytes, cell, kCellBytes);
  return 0;
}

uint16_t VioScrollUp(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, uint16_t lines,
                     const uint8_t* cell, uint16_t /*handle*/) {
  EnterVideoCall();
  if (top >= kScreenRows) return kVioInvalidRow;
  if (left >= kScreenColumns) return kVioInvalidColumn;
  bottom = std::min<uint16_t>(bottom, kScreenRows - 1);
  right = std::min<uint16_t>(right, kScreenColumns - 1);
  if (lines == 0 || top > bottom || left > right) return 0;
  const std::size_t height = bottom - top + 1;
  const std::size_t width = right - left + 1;
  const std::size_t shift = std::min<std::size_t>(lines, height);
  const ScreenState& screen = Screen();
  std::array<uint8_t, kRowBytes> row_bytes;
  for (std::size_t r = 0; r < height; ++r) {
    const std::size_t target = (top + r) * kRowBytes + left * kCellBytes;
    if (r + shift < height) {
      const std::size_t source = target + shift * kRowBytes;
      std::memcpy(row_bytes.data(), screen.cells.data() + source, width * kCellBytes);
    } else {
      for (std::size_t c = 0; c < width; ++c) {
        std::memcpy(row_bytes.data() + c * kCellBytes, cell, kCellBytes);
      }
    }
    StoreBytes(target, row_bytes.data(), width * kCellBytes);
  }
  return 0;
}

uint16_t VioGetCurPos(uint16_t& row, uint16_t& column, uint16_t /*handle*/) {
  EnterVideoCall();
  row = Screen().cursor_row;
  column = Screen().cursor_column;
  return 0;
}

uint16_t VioSetCurPos(uint16_t row, uint16_t column, uint16_t /*handle*/) {
  EnterVideoCall();
  std::size_t offset = 0;
  if (const uint16_t error = CheckPosition(row, column, offset); error != 0) return error;
  ScreenState& screen = Screen();
  if (screen.cursor_row == row && screen.cursor_column == column) return 0;
  screen.cursor_row = row;
  screen.cursor_column = column;
  screen.backend->cursor_changed();
  return 0;
}

uint16_t VioSetCurType(const CursorInfo& info, uint16_t /*handle*/) {
  EnterVideoCall();
  ScreenState& screen = Screen();
  screen.cursor_type = info;
  screen.backend->cursor_changed();
  return 0;
}

}  // namespace platform
