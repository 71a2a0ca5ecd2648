#include "driver/help_screen.h"

#include <algorithm>

#include "control/byte_buffer.h"
#include "control/control_file.h"
#include "driver/button_definitions.h"
#include "driver/install_state.h"
#include "driver/window_placement.h"
#include "os/markup_bytes.h"
#include "ui/colour_schemes.h"
#include "ui/markup_text.h"
#include "ui/message_box.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace driver {

namespace {

constexpr int kHelpFrameWidth = 5;  // frame, shadow and a blank on each side
constexpr int kHelpFrameHeight = kFrameAndShadow;
constexpr int kHelpTextColumn = 2;
constexpr int kHelpRightMargin = 1;  // the blank cell between the text and the frame

bool HoldsSectionMark(const os::ShortString& line) {
  return line.view().find(os::kSectionOpen) != std::string_view::npos;
}

// The line as far as it fits: at most kHelpMaxLineWidth characters as the window's width counts
// them, and no more cells than room. A brace counts for no width but takes a cell, so a line
// may use the blank cell at the right of the text; it is cut only where it would wrap.
os::ShortString FitLine(const os::ShortString& line, int room) {
  os::ShortString cut;
  int measured = 0;
  int cells = 0;
  for (char c : line.view()) {
    const auto byte = static_cast<uint8_t>(c);
    const bool counts = !os::IsStrippedMarkup(byte);  // as StripMarkup measures
    const bool cell = !os::TakesNoCell(byte);
    if ((counts && measured == kHelpMaxLineWidth) || (cell && cells == room)) break;
    cut += c;
    if (counts) ++measured;
    if (cell) ++cells;
  }
  return cut;
}

void ShowHelpMissing() {
  ui::MessageBox(ui::kSchemeNotice, ui::UiTexts().help_title, DriverTexts().help_missing.data(),
                 nullptr, kHelpMissingDisplayMs);
}

struct HelpBody {
  int32_t start = 0;  // offset of the first body line
  int lines = 0;      // L
  int widest = 0;     // W, after StripMarkup
};

HelpBody MeasureBody(int32_t header_offset) {
  const int32_t size = control::Control().file.size;
  HelpBody body;
  int32_t offset = header_offset;
  control::ReadControlLine(offset);  // the header line
  body.start = offset;
  while (offset < size) {
    os::ShortString line = control::ReadControlLine(offset);
    if (HoldsSectionMark(line)) break;
    ++body.lines;
    body.widest = std::max(body.widest, static_cast<int>(control::StripMarkup(line).size()));
  }
  body.widest = std::min(body.widest, kHelpMaxLineWidth);
  return body;
}

void DrawBody(const HelpBody& body, int top, int visible) {
  int32_t offset = body.start;
  for (int i = 0; i < top; ++i)
    control::ReadControlLine(offset);
  for (int16_t row = 1; row <= visible; ++row) {
    os::ShortString line = control::ReadControlLine(offset);
    ui::WriteTextAt(kHelpTextColumn, row, FitLine(line, body.widest + kHelpRightMargin));
    ui::ClearToRowEnd(row);
  }
}

// The new top for key, or top itself when the key changes nothing.
int ScrolledTop(ui::KeyCode key, int top, int lines, int visible) {
  const int last_top = std::max(0, lines - visible);
  switch (key) {
    case ui::kKeyUp:
      return top > 0 ? top - 1 : top;
    case ui::kKeyDown:
      return top + visible < lines ? top + 1 : top;
    case ui::kKeyHome:
      return 0;
    case ui::kKeyEnd:
      return last_top;
    case ui::kKeyPgUp:
      return lines > visible ? std::max(0, top - (visible - 1)) : top;
    case ui::kKeyPgDn:
      return visible < lines ? std::min(last_top, top + (visible - 1)) : top;
    default:
      return top;
  }
}

}  // namespace

void ShowHelp(ui::KeyCode key) {
  if (ui::HelpActive() != 0) return;
  const ui::CursorShapeLines shape = ui::CursorShape();
  ui::SetCursorShape(ui::kCursorHidden, ui::kCursorHidden);
  const auto put_cursor_back = [&] {
    ui::SetCursorShape(static_cast<uint8_t>(shape.first), static_cast<uint8_t>(shape.last));
  };
  if (key != ui::kKeyF1) return put_cursor_back();

  const os::ShortString& topic = Install().help_topic;
  if (topic.empty()) {
    ShowHelpMissing();
    return put_cursor_back();
  }
  os::ShortString header(std::string_view(&os::kSectionOpen, 1));
  header += topic.view();
  header += os::kSectionClose;
  const control::ControlFile& file = control::Control().file;
  const int32_t found = control::FindText(file.data, file.size, header);
  if (found < 0) {
    ShowHelpMissing();
    return put_cursor_back();
  }

  const HelpBody body = MeasureBody(found);
  // The window holds at least its title, which stands on the top frame line: a narrow or empty
  // body would otherwise have the title run over the frame's corners and out of the window.
  const int title_cells = ui::TextCells(ui::UiTexts().help_title.view());
  const int width = std::max(body.widest, title_cells) + kHelpFrameWidth;
  const int visible = std::min(body.lines, kHelpMaxVisibleRows);
  const int height = visible + kHelpFrameHeight;
  ui::OpenWindow(
      PlaceWindow(static_cast<int16_t>(width), static_cast<int16_t>(height), kCentredRowBase),
      ui::kStyleFrameShadow, ui::kSchemeNotice);
  os::ShortString title;
  title += static_cast<char>(os::kMarkupCentre);
  title += static_cast<char>(os::kMarkupToggle4);
  title += ui::UiTexts().help_title.view();
  ui::WriteTextAt(0, 0, title);

  ui::HelpActive() = 1;
  int top = 0;
  DrawBody(body, top, visible);
  for (;;) {
    const ui::KeyCode pressed = ui::ReadKey();
    if (pressed == ui::kKeyEsc) break;
    const int next = ScrolledTop(pressed, top, body.lines, visible);
    if (next != top) {
      top = next;
      DrawBody(body, top, visible);
    }
  }
  ui::CloseWindow();
  ui::HelpActive() = 0;
  put_cursor_back();
}

}  // namespace driver
