/*
 * Reads section Logo's count, then a column and a text per line, reading at most kLogoRows lines
 * and none for a negative count.
 */
#include "control/logo_layout.h"

#include <algorithm>

namespace control {

LogoLayout ReadLogoLayout() {
  SectionCursor cursor = FindSection("Logo");
  LogoLayout logo;
  logo.count = ReadSectionNumber(cursor);
  const int32_t lines = std::clamp(logo.count.value, 0, kLogoRows);
  for (int32_t i = 1; i <= lines; ++i) {
    LogoLine line;
    line.column = ReadSectionNumber(cursor);
    line.text = ReadSectionText(cursor);
    logo.lines.push_back(line);
  }
  logo.after = cursor;
  return logo;
}

}  // namespace control
