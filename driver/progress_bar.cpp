/*
 * Draws the progress bar as markup text at the bar's position: a colour-on byte followed by one
 * block per filled cell.
 */
#include "driver/progress_bar.h"

#include <algorithm>

#include "ui/markup_text.h"

namespace driver {

os::ShortString ProgressBarText(int32_t offset, int32_t size, int16_t width) {
  os::ShortString text;
  text += static_cast<char>(kProgressColourOn);
  if (size <= 0) return text;
  // For example, offset 50 of size 200 at width 40 gives 0.25 × 40 = 10 blocks, and a negative
  // share gives none.
  const double share = static_cast<double>(offset) / static_cast<double>(size) * width;
  const auto blocks = static_cast<int>(std::clamp(share, 0.0, 254.0));
  for (int i = 0; i < blocks; ++i)
    text += static_cast<char>(kProgressBlock);
  return text;
}

void DrawProgressBar(const ProgressBar& bar, int32_t offset, int32_t size) {
  ui::WriteTextAt(bar.column, bar.row, ProgressBarText(offset, size, bar.width));
}

}  // namespace driver
