#include "os/text_measures.h"

#include <algorithm>

#include "os/markup_bytes.h"

namespace os {

namespace {

constexpr int kBoxExtraWidth = 5;           // frame, shadow and a blank on each side of the text
constexpr int kBoxExtraRowsButtons = 6;     // frame, shadow, an empty row, buttons, their shadow
constexpr int kBoxExtraRowsPlain = 3;       // frame and shadow
constexpr uint8_t kLastControlByte = 0x1F;  // control bytes take no width in a box

}  // namespace

int32_t TextCells(std::string_view text) {
  int32_t cells = 0;
  for (char c : text) {
    if (!TakesNoCell(static_cast<uint8_t>(c))) ++cells;
  }
  return cells;
}

int LabelCells(std::string_view label) {
  int cells = 0;
  for (std::size_t i = 0;
       i < label.size() && i < static_cast<std::size_t>(kButtonLabelBytes) && label[i] != '\0';
       ++i) {
    if (label[i] != kLabelToggle) ++cells;
  }
  return cells;
}

BoxSize MeasureBox(const char* text, int button_row_width, bool buttons) {
  int width = buttons ? button_row_width : 0;
  int rows = 1;
  int line = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto b = static_cast<uint8_t>(*p);
    if (b == kMarkupReturn) {
      width = std::max(width, line);
      line = 0;
    } else if (b == kMarkupLineFeed) {
      ++rows;
    } else if (b > kLastControlByte && !IsColourToggle(b)) {
      ++line;
    }
  }
  width = std::max(width, line);
  const int box_width = std::min(width + kBoxExtraWidth, kMaxBoxWidth);
  const int box_height =
      std::min(rows + (buttons ? kBoxExtraRowsButtons : kBoxExtraRowsPlain), kMaxBoxHeight);
  return {static_cast<int16_t>(box_width), static_cast<int16_t>(box_height)};
}

}  // namespace os
