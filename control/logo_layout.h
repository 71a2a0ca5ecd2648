#pragma once
// Section Logo, as the install sequence reads it for the body window: a line count, then for
// each line its column and its text. The body window shows one line per row, so no more lines
// are read than it has rows.

#include <cstdint>
#include <vector>

#include "control/screen_layout.h"
#include "control/sections.h"

namespace control {

inline constexpr int32_t kLogoRows = kBodyRect.height;  // rows of the body window

struct LogoLine {
  SectionNumber column;
  SectionText text;  // written at (column, row i) of the body window
};

struct LogoLayout {
  SectionNumber count;          // as written
  std::vector<LogoLine> lines;  // the lines read: count bounded to 0 and kLogoRows
  SectionCursor after;          // behind the last token read
};

LogoLayout ReadLogoLayout();

}  // namespace control
