#pragma once
// One screen of the preview: the 80 x 25 cells as the installer drew them, the hardware cursor,
// and the name and caption under which `qpack preview` shows it.

#include <array>
#include <cstdint>
#include <string>

#include "platform/video.h"

namespace tools::preview {

struct PreviewScreen {
  std::string name;     // what --screen selects: "licence", "help-2", "CrErr", ...
  std::string caption;  // one line on what the screen shows
  std::array<uint8_t, platform::kScreenBytes> cells{};  // row-major: character, attribute
  uint16_t cursor_row = 0;
  uint16_t cursor_column = 0;
  bool cursor_visible = false;

  uint8_t Char(int row, int column) const {
    return cells[static_cast<std::size_t>((row * platform::kScreenColumns + column) *
                                          platform::kCellBytes)];
  }
  uint8_t Attr(int row, int column) const {
    return cells[static_cast<std::size_t>(
        (row * platform::kScreenColumns + column) * platform::kCellBytes + 1)];
  }
};

}  // namespace tools::preview
