#pragma once
// Where the install screens put their windows on the 80 x 25 screen. A screen's section gives
// the size of its text area; frame and shadow add 3 to each. The licence window and the help
// window are centred; the path form and the run window stand one row lower than centred.

#include <cstdint>

#include "ui/window.h"

namespace driver {

inline constexpr int16_t kFrameAndShadow = 3;
inline constexpr int16_t kCentreColumnBase = 81;  // column = (81 - width) div 2 + 1
inline constexpr int16_t kCentredRowBase = 26;    // row = (26 - height) div 2 + 1
inline constexpr int16_t kLowerRowBase = 28;      // one row lower than centred

// The rectangle of a window of full width and height, placed with row_base.
inline ui::WindowRect PlaceWindow(int16_t width, int16_t height, int16_t row_base) {
  return {static_cast<int16_t>((kCentreColumnBase - width) / 2 + 1),
          static_cast<int16_t>((row_base - height) / 2 + 1), width, height};
}

// The rectangle for a section's width and height numbers (frame and shadow added).
inline ui::WindowRect DialogueRect(int32_t width, int32_t height, int16_t row_base) {
  return PlaceWindow(static_cast<int16_t>(width + kFrameAndShadow),
                     static_cast<int16_t>(height + kFrameAndShadow), row_base);
}

}  // namespace driver
