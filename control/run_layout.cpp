/*
 * Reads section Run in a fixed order: window size, line count, title, progress bar placement, then
 * four values per line, leaving the cursor behind the last line read.
 */
#include "control/run_layout.h"

#include <algorithm>

namespace control {

RunLayout ReadRunLayout() {
  SectionCursor cursor = FindSection("Run");
  RunLayout run;
  run.width = ReadSectionNumber(cursor);
  run.height = ReadSectionNumber(cursor);
  run.count = ReadSectionNumber(cursor);
  run.title = ReadSectionText(cursor);
  run.bar_column = ReadSectionNumber(cursor);
  run.bar_row = ReadSectionNumber(cursor);
  run.bar_width = ReadSectionNumber(cursor);
  // A count of 9 reads seven lines; the tokens of lines eight and nine stay unread behind after.
  const int32_t lines = std::clamp(run.count.value, 0, kMaxRunLines);
  for (int32_t i = 1; i <= lines; ++i) {
    RunLineLayout line;
    line.column = ReadSectionNumber(cursor);
    line.row = ReadSectionNumber(cursor);
    line.width = ReadSectionNumber(cursor);
    line.label = ReadSectionText(cursor);
    run.lines.push_back(line);
  }
  run.after = cursor;
  return run;
}

}  // namespace control
