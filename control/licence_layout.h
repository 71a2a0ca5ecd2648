#pragma once
// Section Lizenz, as the licence screen reads it: the window's width and height, a line count,
// the title, the status text, then the lines. The window shows one line per text row, so no
// more lines are read than it has rows (DialogueRows of its height). The unattended run prints
// the same lines.

#include <cstdint>
#include <vector>

#include "control/sections.h"

namespace control {

struct LicenceLayout {
  SectionNumber width;
  SectionNumber height;
  SectionNumber count;  // as written
  SectionText title;
  SectionText status;
  std::vector<SectionText> lines;  // the lines read: count bounded to the window's rows
  SectionCursor after;
};

LicenceLayout ReadLicenceLayout();

}  // namespace control
