/*
 * Edits one line of text in a field of the current window. EditLine sets up a Field, then loops:
 * it reads a key, changes the text, the position and the untouched and changed flags, and redraws
 * through Draw, which also scrolls the view to keep the cursor visible. Typed characters go
 * through Type, which applies the filter, the upper-casing and the insert or overwrite limit. When
 * the loop ends, DrawFinished repaints the field in the window's own colours and the text is
 * returned. Insert mode lives in EditLineSettings, so it carries over from one call to the next.
 */
#include "ui/edit_line.h"

#include <algorithm>
#include <vector>

#include "platform/video.h"
#include "ui/colour_schemes.h"
#include "ui/key_codes.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr int kCell = platform::kCellBytes;
constexpr int kMaxText = static_cast<int>(os::kShortStringCapacity);

// One editing session; visible counts only the text cells, which sit between a marker cell on each
// side.
struct Field {
  // Where the field stands and how much of it shows.
  int16_t column = 0;
  int16_t row = 0;
  int visible = 0;     // V
  int max_length = 0;  // M
  uint8_t options = 0;
  // The text being edited.
  std::vector<uint8_t> text;
  int position = 0;  // P: 0 before the first character, size() after the last
  int offset = 0;    // O: the first character shown
  bool untouched = true;
  bool changed = false;

  int Length() const { return static_cast<int>(text.size()); }

  void Load(const os::ShortString& initial) {
    text.assign(initial.view().begin(), initial.view().end());
    // The cursor starts after the text only when all of it fits, else at 0 so the start shows;
    // e.g. 12 bytes in an 8-cell field start at position 0.
    position = Length() <= visible ? Length() : 0;
    offset = 0;
  }
};

void ShapeCursorForMode() {
  SetCursorShape(EditLineSettings().insert_mode ? kInsertCursorFirst : kOverwriteCursorFirst,
                 kCursorLast);
}

void AddCell(std::vector<uint8_t>& cells, uint8_t character, uint8_t attribute) {
  cells.push_back(character);
  cells.push_back(attribute);
}

// Background of the window's A0 with the foreground of the input scheme's A3, so the markers sit
// on the window's own background.
uint8_t MarkerAttribute(const Window& w) {
  return static_cast<uint8_t>((Scheme(w.scheme).attr[0] & 0xF0) |
                              (Scheme(kSchemeInputLine).attr[3] & 0x0F));
}

void Draw(Field& f) {
  Window* w = CurrentWindow();
  if (w == nullptr) return;
  const int v = f.visible;
  // Scrolls so the cursor lies inside the view: past the right edge it becomes the last visible
  // cell, before the left edge the first.
  if (f.position - f.offset >= v) {
    f.offset = f.position - v + 1;
  } else if (f.position < f.offset && f.offset > 0) {
    f.offset = f.position;
  }
  // At the length limit the view moves back one, so the cursor rests on the right marker cell;
  // e.g. V=10, M=10, P=10: the step above gives O=1, this one O=0, and all ten characters stay in
  // view.
  if (f.position == f.max_length) --f.offset;
  if (f.offset < 0) f.offset = 0;

  const ColourScheme& input = Scheme(kSchemeInputLine);
  // An untouched proposal shows in the input scheme's A1, edited text in its A0.
  const uint8_t text_attribute = f.untouched ? input.attr[1] : input.attr[0];
  const uint8_t marker = MarkerAttribute(*w);
  std::vector<uint8_t> cells;
  cells.reserve(static_cast<std::size_t>(std::max(v, 0) + 2) * kCell);
  AddCell(cells, f.offset > 0 ? kMarkerLeft : ' ', marker);
  int shown = 0;
  for (int i = f.offset; i < f.Length() && shown < v; ++i, ++shown) {
    AddCell(cells, f.text[i], text_attribute);
  }
  for (; shown < v; ++shown)
    AddCell(cells, kFieldEmpty, input.attr[4]);
  // The right marker shows only while text lies beyond the last visible cell.
  AddCell(cells, f.Length() - f.offset > v ? kMarkerRight : ' ', marker);
  WriteCellsAt(*w, f.column, f.row, cells.data(), static_cast<int>(cells.size() / kCell));

  // The 1 skips the left marker cell.
  w->cursor_column = static_cast<int16_t>(f.column + 1 + f.position - f.offset);
  PlaceCursor();
}

// The field redrawn in the window's own colours once editing is over.
void DrawFinished(const Field& f) {
  Window* w = CurrentWindow();
  if (w == nullptr) return;
  const ColourScheme& own = Scheme(w->scheme);
  std::vector<uint8_t> cells;
  AddCell(cells, ' ', own.attr[0]);
  const int v = std::max(f.visible, 0);
  const int shown = std::min(f.Length(), v);
  for (int i = 0; i < shown; ++i)
    AddCell(cells, f.text[i], own.attr[1]);
  // A text longer than the field keeps its right marker, so the cut stays visible after editing.
  if (f.Length() > v) {
    AddCell(cells, kMarkerRight, MarkerAttribute(*w));
  } else {
    // The empty cells and the unused marker cell.
    for (int i = shown; i <= v; ++i)
      AddCell(cells, own.fill, own.attr[0]);
  }
  WriteCellsAt(*w, f.column, f.row, cells.data(), static_cast<int>(cells.size() / kCell));
}

// Types c; first_key says whether the text was still the caller's proposal.
void Type(Field& f, uint8_t c, bool first_key) {
  if (first_key) {
    f.text.clear();
    f.position = 0;
    f.changed = true;
  }
  if (!EditFilterAccepts(f.options, c)) {
    ErrorBeep();
    return;
  }
  if ((f.options & kEditUpperCase) != 0 && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
  // Insert mode limits the whole length; overwrite mode limits only the position, since replacing
  // a character does not lengthen the text.
  if (EditLineSettings().insert_mode) {
    if (f.Length() >= f.max_length) {
      ErrorBeep();
      return;
    }
    f.text.insert(f.text.begin() + f.position, c);
  } else {
    if (f.position >= f.max_length) {
      ErrorBeep();
      return;
    }
    if (f.position < f.Length()) {
      f.text[f.position] = c;
    } else {
      f.text.push_back(c);
    }
  }
  ++f.position;
  f.changed = true;
}

}  // namespace

EditLineState& EditLineSettings() {
  static EditLineState state;
  return state;
}

void ResetEditLine() {
  EditLineSettings() = EditLineState{};
}

// Only the first set filter bit in this order decides; 0x2E to 0x3A covers . / 0-9 :. With no
// filter bit, any byte from space up is accepted.
bool EditFilterAccepts(uint8_t options, uint8_t c) {
  if ((options & kEditDigits) != 0) return c >= '0' && c <= '9';
  if ((options & kEditWildcards) != 0) return (c >= 0x2E && c <= 0x3A) || c == '*' || c == '?';
  if ((options & kEditNumberDots) != 0) return c >= 0x2E && c <= 0x3A;
  if ((options & kEditDigitsColon) != 0) return c >= 0x30 && c <= 0x3A;
  return c >= 0x20;
}

os::ShortString EditLine(int16_t column, int16_t row, const os::ShortString& text, uint16_t size,
                         uint8_t options) {
  Field f;
  f.column = column;
  f.row = row;
  f.options = options;
  // The low byte of size, capped at the ShortString capacity.
  f.max_length = std::min<int>(size & 0xFF, kMaxText);
  int visible = size >> 8;
  if (visible == 0) visible = f.max_length;
  if (Window* w = CurrentWindow(); w != nullptr) {
    // The width is cut to what the window leaves after column and one more cell; e.g. inner width
    // 40 at column 10 gives at most 29 visible cells.
    visible = std::min(visible, w->inner_width - column - 1);
  }
  f.visible = visible;
  SetCursor(column, row);
  f.Load(text);
  ShapeCursorForMode();
  Draw(f);

  for (bool leave = false; !leave;) {
    const KeyCode key = ReadKey();
    if (key == kNoKey) continue;  // taken by the help hook
    const bool was_untouched = f.untouched;
    // Every real key ends the proposal state; was_untouched keeps the old value for this key's
    // handling.
    f.untouched = false;
    switch (key) {
      case kKeyInsert:
        EditLineSettings().insert_mode = !EditLineSettings().insert_mode;
        ShapeCursorForMode();
        if (was_untouched) Draw(f);  // the text leaves its proposal colour
        continue;
      case kKeyDelete:
        // Delete as the first key clears the whole proposal, not one character.
        if (was_untouched) {
          if (!f.text.empty()) f.changed = true;
          f.text.clear();
          f.position = 0;
        } else if (f.position < f.Length()) {
          f.text.erase(f.text.begin() + f.position);
          f.changed = true;
        }
        break;
      // Ctrl+T cuts the text from the cursor to its end.
      case kKeyCtrlT:
        if (f.position < f.Length()) {
          f.text.resize(static_cast<std::size_t>(f.position));
          f.changed = true;
        }
        break;
      case kKeyLeft:
        if (f.position > 0) --f.position;
        break;
      case kKeyRight:
        if (f.position < f.Length()) ++f.position;
        break;
      case kKeyHome:
        f.position = 0;
        break;
      case kKeyEnd:
        f.position = f.Length();
        break;
      case kKeyBackspace:
        if (f.position > 0) {
          f.text.erase(f.text.begin() + f.position - 1);
          --f.position;
          f.changed = true;
        }
        break;
      case kKeyEnter:
        leave = true;
        break;
      case kKeyEsc:
        // Esc restores the caller's text and leaves only when nothing changed since the start or
        // the last Esc, so after edits a first Esc restores and a second one leaves.
        f.Load(text);
        if (!f.changed) {
          leave = true;
        } else {
          f.changed = false;
        }
        break;
      default:
        // Extended keys are multiples of 256 and control characters lie below 0x20, so only
        // character codes reach Type.
        if (key >= 0x20 && key <= 0xFF) Type(f, static_cast<uint8_t>(key), was_untouched);
        break;
    }
    // Each key is followed by a redraw, which also moves the view with the cursor.
    if (!leave) Draw(f);
  }

  // Equal first and last lines make SetCursorShape hide the cursor.
  SetCursorShape(kCursorHidden, kCursorHidden);
  // The backslash is added only while the text is below the capacity.
  if ((options & kEditPath) != 0 && !f.text.empty() && f.text.back() != '\\' &&
      f.Length() < kMaxText) {
    f.text.push_back('\\');
  }
  DrawFinished(f);
  os::ShortString result;
  result.Append(std::string_view(reinterpret_cast<const char*>(f.text.data()), f.text.size()));
  return result;
}

}  // namespace ui
