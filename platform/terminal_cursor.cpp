#include "platform/terminal_cursor.h"

#include "platform/terminal_session.h"

namespace platform::terminal {
namespace {

constexpr int kCursorInvisible = 0;  // curs_set visibilities
constexpr int kCursorNormal = 1;
constexpr int kCursorVeryVisible = 2;
constexpr int kCursorBlockStyle = 2;  // DECSCUSR styles: steady block, steady underline
constexpr int kCursorUnderlineStyle = 4;
constexpr uint16_t kCellScanLines = 16;

struct CursorShown {
  std::string style_format;  // "Ss" of the terminal description, or empty
  std::string style_reset;   // "Se"
  int visibility = -1;       // what curs_set was last given
  int style = -1;            // the DECSCUSR style last sent
};

CursorShown& Shown() {
  static CursorShown shown;
  return shown;
}

void SetVisibility(int visibility) {
  CursorShown& shown = Shown();
  if (visibility == shown.visibility) return;
  curs_set(visibility);
  shown.visibility = visibility;
}

}  // namespace

void StartCursor() {
  CursorShown& shown = Shown();
  shown.style_format = Capability("Ss");
  shown.style_reset = Capability("Se");
  shown.visibility = -1;
  shown.style = -1;
}

void ShowCursor(const CursorInfo& type) {
  CursorShown& shown = Shown();
  const bool visible = type.attribute != kCursorHidden;
  // A shape over more than half the cell is a block, a lower one an underline.
  const bool block = type.start > type.end || (type.end - type.start + 1) * 2 > kCellScanLines;
  const bool has_style = !shown.style_format.empty();
  SetVisibility(!visible                ? kCursorInvisible
                : (block && !has_style) ? kCursorVeryVisible
                                        : kCursorNormal);
  if (!visible || !has_style) return;
  const int style = block ? kCursorBlockStyle : kCursorUnderlineStyle;
  if (style == shown.style) return;
  const char* sequence = tiparm(shown.style_format.c_str(), style);
  if (sequence != nullptr) WriteBytes(WithoutDelays(sequence));
  shown.style = style;
}

void HideCursor() {
  curs_set(kCursorInvisible);
  Shown().visibility = kCursorInvisible;
}

const std::string& CursorStyleReset() {
  return Shown().style_reset;
}

void EndCursor() {
  const CursorShown& shown = Shown();
  if (shown.style >= 0 && !shown.style_reset.empty()) WriteBytes(WithoutDelays(shown.style_reset));
}

}  // namespace platform::terminal
