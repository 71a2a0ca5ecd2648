#pragma once
// Where the install screens put their windows on the 80 x 25 screen: the placement of
// control/screen_layout.h as the user interface's rectangles.

#include <cstdint>

#include "control/screen_layout.h"
#include "ui/window.h"

namespace driver {

using control::kCentredRowBase;
using control::kFrameAndShadow;
using control::kLowerRowBase;

inline constexpr ui::WindowRect ToWindowRect(control::ScreenRect rect) {
  return {rect.column, rect.row, rect.width, rect.height};
}

// The rectangle of a window of full width and height, placed with row_base.
inline ui::WindowRect PlaceWindow(int16_t width, int16_t height, int16_t row_base) {
  return ToWindowRect(control::PlaceWindow(width, height, row_base));
}

// The rectangle for a section's width and height numbers (frame and shadow added).
inline ui::WindowRect DialogueRect(int32_t width, int32_t height, int16_t row_base) {
  return ToWindowRect(control::DialogueRect(width, height, row_base));
}

}  // namespace driver
