// The video stand-in's buffer and its Vio calls. A position names a byte offset into the
// row-major buffer (row * 80 + column) * 2; a run of cells simply continues at the following
// offsets, which is what makes it wrap to the next row, and it is cut at the end of the buffer.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/code_page_437.h"
#include "platform/keyboard.h"
#include "platform/screen_state.h"
#include "platform/terminal_screen.h"
#include "platform/video.h"

namespace platform {
namespace {

constexpr std::size_t kRowBytes = kScreenColumns * kCellBytes;

void FillBlank(ScreenState& screen, uint8_t attribute) {
  for (std::size_t offset = 0; offset < kScreenBytes; offset += kCellBytes) {
    screen.cells[offset] = ' ';
    screen.cells[offset + 1] = attribute;
  }
}

// What every Vio call does first: let the terminal's input and a pending interruption in.
void EnterVideoCall() {
  if (Screen().backend == VideoBackend::kTerminal) terminal::ReadInputThrottled();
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
  if (first_changed < count && screen.backend == VideoBackend::kTerminal) {
    terminal::MarkDirty(offset + first_changed, last_changed - first_changed + 1);
  }
}

void AtExitClose() {
  VideoClose();
}

}  // namespace

ScreenState& Screen() {
  static ScreenState screen;
  return screen;
}

bool VideoOpen(VideoBackend backend) {
  ScreenState& screen = Screen();
  if (screen.backend == VideoBackend::kTerminal) VideoClose();
  FillBlank(screen, kBlankAttribute);
  screen.cursor_row = 0;
  screen.cursor_column = 0;
  screen.cursor_type = kDefaultCursor;
  screen.backend = VideoBackend::kHeadless;
  if (backend == VideoBackend::kHeadless) {
    ResetKeyboardState();
    return true;
  }
  if (!terminal::Open()) return false;
  static bool exit_hook_registered = false;
  if (!exit_hook_registered) {
    std::atexit(AtExitClose);
    exit_hook_registered = true;
  }
  screen.backend = VideoBackend::kTerminal;
  terminal::MarkDirty(0, kScreenBytes);
  terminal::MarkCursorDirty();
  terminal::Flush();
  return true;
}

void VideoClose() {
  ScreenState& screen = Screen();
  if (screen.backend != VideoBackend::kTerminal) return;
  terminal::Close();
  screen.backend = VideoBackend::kHeadless;
}

void VideoFlush() {
  if (Screen().backend == VideoBackend::kTerminal) terminal::Flush();
}

VideoBackend CurrentVideoBackend() {
  return Screen().backend;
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
  if (screen.backend == VideoBackend::kTerminal) terminal::MarkCursorDirty();
  return 0;
}

uint16_t VioSetCurType(const CursorInfo& info, uint16_t /*handle*/) {
  EnterVideoCall();
  ScreenState& screen = Screen();
  screen.cursor_type = info;
  if (screen.backend == VideoBackend::kTerminal) terminal::MarkCursorDirty();
  return 0;
}

std::string HeadlessText() {
  std::string text;
  for (uint16_t row = 0; row < kScreenRows; ++row) {
    for (uint16_t column = 0; column < kScreenColumns; ++column) {
      AppendUtf8(text, Cp437ToUnicode(Screen().cells[row * kRowBytes + column * kCellBytes]));
    }
    text += '\n';
  }
  return text;
}

std::string HeadlessAttributes() {
  std::string text;
  text.reserve(kScreenRows * (kScreenColumns * 2 + 1));
  for (uint16_t row = 0; row < kScreenRows; ++row) {
    for (uint16_t column = 0; column < kScreenColumns; ++column) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02X",
                    Screen().cells[row * kRowBytes + column * kCellBytes + 1]);
      text += digits;
    }
    text += '\n';
  }
  return text;
}

std::string HeadlessRowBytes(uint16_t row) {
  std::string bytes;
  if (row >= kScreenRows) return bytes;
  for (uint16_t column = 0; column < kScreenColumns; ++column) {
    bytes += static_cast<char>(Screen().cells[row * kRowBytes + column * kCellBytes]);
  }
  return bytes;
}

void HeadlessClear(uint8_t attribute) {
  ScreenState& screen = Screen();
  FillBlank(screen, attribute);
  screen.cursor_row = 0;
  screen.cursor_column = 0;
  if (screen.backend == VideoBackend::kTerminal) {
    terminal::MarkDirty(0, kScreenBytes);
    terminal::MarkCursorDirty();
  }
}

CursorInfo HeadlessCursorType() {
  return Screen().cursor_type;
}

}  // namespace platform
