#include "ui/markup_text.h"

#include <algorithm>
#include <vector>

#include "platform/video.h"
#include "ui/colour_schemes.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr int kCell = platform::kCellBytes;

struct Renderer {
  Window& w;
  uint8_t state = 0;
  os::MarkupAlignment alignment = os::MarkupAlignment::kLeft;
  // Room for a run as wide as the text area: the wrap check writes a run out before it can
  // grow past the inner width (or one cell past it, from a cursor in column 0).
  std::vector<uint8_t> run =
      std::vector<uint8_t>(static_cast<std::size_t>(std::max<int>(w.inner_width, 0) + 2) * kCell);
  int run_length = 0;

  // Puts the run on the screen at the text cursor, with its alignment.
  void PutRun() {
    if (run_length == 0) return;
    const int width = w.inner_width;
    int c = w.cursor_column;
    if (alignment == os::MarkupAlignment::kRight) {
      c = width + 1 - run_length;
    } else if (alignment == os::MarkupAlignment::kCentre) {
      c = c + (width - c + 1 - run_length) / 2;
    }
    w.cursor_column = static_cast<int16_t>(c);
    WriteCellsAt(w, TextOffsetX(w, w.cursor_column), TextOffsetY(w, w.cursor_row), run.data(),
                 run_length);
    w.cursor_column = static_cast<int16_t>(w.cursor_column + run_length);
    run_length = 0;
    alignment = os::MarkupAlignment::kLeft;
    state = 0;
  }

  // One row down, or the text area scrolls up one row at the last row.
  void NextRow() {
    if (w.cursor_row < w.inner_height) {
      ++w.cursor_row;
      return;
    }
    const ColourScheme& scheme = Scheme(w.scheme);
    const uint8_t fill[kCell] = {scheme.fill, scheme.attr[0]};
    int top = w.corner_row, left = w.corner_column;
    int bottom = w.corner_row + w.full_height - 1, right = w.corner_column + w.full_width - 1;
    if (IsFramed(w)) {
      top = w.corner_row + 1;
      left = w.corner_column + 1;
      bottom = w.corner_row + w.inner_height;
      right = w.corner_column + w.inner_width;
    }
    // The text area as far as it lies on the screen.
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, platform::kScreenRows - 1);
    right = std::min(right, platform::kScreenColumns - 1);
    if (top > bottom || left > right) return;
    platform::VioScrollUp(static_cast<uint16_t>(top), static_cast<uint16_t>(left),
                          static_cast<uint16_t>(bottom), static_cast<uint16_t>(right), 1, fill);
  }

  // Returns false when the rest of the text is cut (a window one row high).
  bool WrapCheck() {
    if (w.cursor_column + run_length <= w.inner_width) return true;
    PutRun();
    if (w.inner_height <= 1) return false;
    NextRow();
    w.cursor_column = 1;
    return true;
  }
};

}  // namespace

int32_t TextLength(const char* text) {
  int32_t n = 0;
  while (text[n] != '\0')
    ++n;
  return n;
}

void WriteText(const char* text, int32_t length) {
  Window* current = CurrentWindow();
  if (current == nullptr) return;
  Renderer r{*current};
  for (int32_t i = 0; i < length; ++i) {
    if (!r.WrapCheck()) return;
    const uint8_t b = static_cast<uint8_t>(text[i]);
    const os::MarkupByte markup = os::MarkupOf(b);
    switch (markup.kind) {
      case os::MarkupKind::kColourToggle:
        r.state ^= markup.colour_bit;
        break;
      case os::MarkupKind::kAlignment:
        r.PutRun();
        r.alignment = markup.alignment;
        break;
      case os::MarkupKind::kLineFeed:
        r.PutRun();
        r.NextRow();
        break;
      case os::MarkupKind::kReturn:
        r.PutRun();
        r.w.cursor_column = 1;
        break;
      case os::MarkupKind::kCharacter:
        if (static_cast<std::size_t>(r.run_length + 1) * kCell > r.run.size()) r.PutRun();
        r.run[r.run_length * kCell] = b;
        r.run[r.run_length * kCell + 1] = Scheme(r.w.scheme).attr[r.state];
        ++r.run_length;
        break;
    }
  }
  r.PutRun();
}

void WriteTextAt(int16_t column, int16_t row, const os::ShortString& text) {
  SetCursor(column, row);
  WriteText(text.view());
}

void WriteStatus(uint8_t window_number, const os::ShortString& text) {
  Window* remembered = CurrentWindow();
  SelectWindow(window_number);
  Window* w = CurrentWindow();
  if (w == nullptr) return;
  const ColourScheme& scheme = Scheme(w->scheme);
  WriteCellRepeatAt(*w, 0, 0, scheme.fill, scheme.attr[0], w->inner_width);
  SetCursor(1, 1);
  WriteText(text.view());
  Windows().current = remembered;
}

}  // namespace ui
