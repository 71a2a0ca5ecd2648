#pragma once
// Where the install screens stand on the 80 x 25 screen, in the numbers that the control file's
// layout readers and the control-file check share with the screens that draw them: the three
// standing windows, and the placement of a dialogue window from a section's width and height.

#include <cstdint>

#include "platform/video.h"

namespace control {

// A rectangle of screen cells: 1-based column and row of its top-left cell, width and height.
struct ScreenRect {
  int16_t column = 1;
  int16_t row = 1;
  int16_t width = 0;
  int16_t height = 0;
};

inline constexpr int32_t kScreenColumns = platform::kScreenColumns;
inline constexpr int32_t kScreenRows = platform::kScreenRows;

// The standing windows: the title banner on rows 1 to 4, the status line on row 25, the body
// (the logo area, a plain window whose text area is the whole rectangle) between them.
inline constexpr ScreenRect kTitleRect = {1, 1, 80, 4};
inline constexpr ScreenRect kStatusRect = {1, 25, 80, 1};
inline constexpr ScreenRect kBodyRect = {1, 5, 80, 20};

// A section's width and height give the text area of its window; frame and shadow add 3 to
// each. The licence window and the help window are centred; the path form and the run window
// stand one row lower than centred.
inline constexpr int16_t kFrameAndShadow = 3;
inline constexpr int16_t kCentreColumnBase = 81;  // column = (81 - width) div 2 + 1
inline constexpr int16_t kCentredRowBase = 26;    // row = (26 - height) div 2 + 1
inline constexpr int16_t kLowerRowBase = 28;      // one row lower than centred

// The rectangle of a window of full width and height, placed with row_base.
inline constexpr ScreenRect PlaceWindow(int16_t width, int16_t height, int16_t row_base) {
  return {static_cast<int16_t>((kCentreColumnBase - width) / 2 + 1),
          static_cast<int16_t>((row_base - height) / 2 + 1), width, height};
}

// The rectangle for a section's width and height numbers (frame and shadow added). The window
// keeps its sizes as 16-bit numbers, as the screens do.
inline constexpr ScreenRect DialogueRect(int32_t width, int32_t height, int16_t row_base) {
  return PlaceWindow(static_cast<int16_t>(width + kFrameAndShadow),
                     static_cast<int16_t>(height + kFrameAndShadow), row_base);
}

// The text rows of a dialogue window of height (a section's number) that a screen writes
// lines into: its 16-bit height, at most a screenful, at least 0.
inline constexpr int32_t DialogueRows(int32_t height) {
  const auto rows = static_cast<int16_t>(height);
  return rows < 0 ? 0 : (rows > kScreenRows ? kScreenRows : rows);
}

// The widest help line that the help window shows: with its frame it is 80 wide.
inline constexpr int kHelpMaxLineWidth = 75;

}  // namespace control
