#pragma once
// Section Run, as the installation run reads it for its window: width, height, a line count,
// the title, the progress bar's column, row and width, then per line its column, row, field
// width and label. At most seven lines are read; line 1's field shows the group being
// installed.

#include <cstdint>
#include <vector>

#include "control/sections.h"

namespace control {

inline constexpr int32_t kMaxRunLines = 7;
inline constexpr int32_t kNameFieldLine = 1;  // the line behind which the group's name is shown

struct RunLineLayout {
  SectionNumber column;
  SectionNumber row;
  SectionNumber width;  // the field behind the label (used on line 1 only)
  SectionText label;
};

struct RunLayout {
  SectionNumber width;
  SectionNumber height;
  SectionNumber count;  // as written
  SectionText title;
  SectionNumber bar_column;
  SectionNumber bar_row;
  SectionNumber bar_width;
  std::vector<RunLineLayout> lines;  // the lines read: count bounded to 0 and kMaxRunLines
  SectionCursor after;
};

RunLayout ReadRunLayout();

}  // namespace control
