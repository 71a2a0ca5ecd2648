#pragma once
// The run window's progress bar: the markup byte 0xED (which switches the highlight colour on)
// followed by k full blocks, k being the integer part of offset / size x width.

#include <cstdint>

#include "os/short_string.h"

namespace driver {

inline constexpr uint8_t kProgressColourOn = 0xED;
inline constexpr uint8_t kProgressBlock = 0xDB;

struct ProgressBar {
  int16_t column = 0;
  int16_t row = 0;
  int16_t width = 0;
};

// The bar's text for offset bytes of size done (at most 254 blocks).
os::ShortString ProgressBarText(int32_t offset, int32_t size, int16_t width);

// Writes the bar into the current window.
void DrawProgressBar(const ProgressBar& bar, int32_t offset, int32_t size);

}  // namespace driver
