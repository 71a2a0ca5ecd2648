#include "control/licence_layout.h"

#include <algorithm>

#include "control/screen_layout.h"

namespace control {

LicenceLayout ReadLicenceLayout() {
  SectionCursor cursor = FindSection("Lizenz");
  LicenceLayout licence;
  licence.width = ReadSectionNumber(cursor);
  licence.height = ReadSectionNumber(cursor);
  licence.count = ReadSectionNumber(cursor);
  licence.title = ReadSectionText(cursor);
  licence.status = ReadSectionText(cursor);
  // One line per text row of the window: a bad count costs at most a screenful of lines.
  const int32_t lines = std::clamp(licence.count.value, 0, DialogueRows(licence.height.value));
  for (int32_t i = 1; i <= lines; ++i)
    licence.lines.push_back(ReadSectionText(cursor));
  licence.after = cursor;
  return licence;
}

}  // namespace control
