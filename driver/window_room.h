#pragma once
// How much of a count read from the control file a window can show. Line counts and field
// widths come from the control file as they stand; each screen bounds them by the rows or cells
// of the window they are written into, so that a bad control file costs at most a screenful of
// work and draws nothing outside its window.

#include <algorithm>
#include <cstdint>

#include "platform/video.h"
#include "ui/window.h"

namespace driver {

// count, bounded to 0 and to the cells of a text row of the current window from column to its
// end.
inline int32_t CellsShown(int32_t count, int32_t column) {
  const ui::Window* w = ui::CurrentWindow();
  const int32_t width =
      w == nullptr ? 0 : std::min<int32_t>(w->inner_width, platform::kScreenColumns);
  return std::clamp<int32_t>(count, 0, std::max<int32_t>(width - column + 1, 0));
}

}  // namespace driver
