/*
 * Checks windows and their texts against the screen. CheckDialogueWindow places a dialogue with
 * DialogueRect, reports what does not fit with the largest size that would, and returns the text
 * area. CheckWindowTitle and CheckPlacedText lay text out in that area with LayOutText, and
 * ReportOverrun words the overrun findings. CheckColours follows the colour toggles against a
 * start colour scheme to find characters drawn unseen. CheckStatusText and CheckMessageBox put the
 * colour and layout checks together for the status line and for boxes sized by MeasureBox.
 */
#include "tools/hlp/window_rules.h"

#include "control/screen_layout.h"
#include "os/markup_bytes.h"
#include "os/scheme_colours.h"
#include "os/text_measures.h"
#include "platform/video.h"

namespace tools::hlp {
namespace {

constexpr int32_t kScreenColumns = platform::kScreenColumns;
constexpr int32_t kScreenRows = platform::kScreenRows;
// Sizes past these are far off the screen; they are not placed (the rectangle is 16-bit).
constexpr int32_t kLargestPlaced = 1000;
// Both banner bounds are inclusive rows: the last banner row is its first row plus its height
// minus 1.
constexpr int32_t kTitleBannerLastRow = control::kTitleRect.row + control::kTitleRect.height - 1;
constexpr int32_t kStatusLineRow = control::kStatusRect.row;
constexpr TextArea kStatusArea = {control::kStatusRect.width, control::kStatusRect.height};
constexpr int32_t kBoxTextColumn = 1;  // a box's text starts in its first inner row and column
constexpr int32_t kBoxTextRow = 1;
constexpr int32_t kBoxTitleColumn = 1;  // the title stands on the top frame line
constexpr int32_t kBoxFrameAndShadow = os::kBoxFrameAndShadow;
// Only boxes with buttons lose these rows from their text.
constexpr int32_t kBoxRowsBelowText = 2;  // the button row and its shadow
constexpr uint8_t kHardBlankCell = 0xFF;  // the hard blank of a text

struct Placement {
  // Bounds are inclusive on both sides.
  int32_t left, right, top, bottom;  // 1-based screen cells, shadow included
};

Placement Place(int32_t width, int32_t height, int16_t row_base) {
  const control::ScreenRect rect = control::DialogueRect(width, height, row_base);
  // A rect at column 5, 10 wide, becomes left 5 and right 14.
  return {rect.column, rect.column + rect.width - 1, rect.row, rect.row + rect.height - 1};
}

bool ColumnsFit(const Placement& p) {
  return p.left >= 1 && p.right <= kScreenColumns;
}
bool RowsFit(const Placement& p) {
  return p.top >= 1 && p.bottom <= kScreenRows;
}
bool ClearOfStandingLines(const Placement& p) {
  // The window must start below the banner's last row and end above the status row.
  return p.top > kTitleBannerLastRow && p.bottom < kStatusLineRow;
}

// The largest size for which fits holds, trying sizes from 1 up while it does.
template <typename Fits>
int32_t Largest(Fits fits) {
  // Sizes are tried from 1 up and the search stops at the first that fails. It returns 0 when size
  // 1 fails already and never goes past kLargestPlaced.
  int32_t size = 0;
  while (size < kLargestPlaced && fits(size + 1))
    ++size;
  return size;
}

// Blanks show as the background whatever their colour.
bool IsBlankCell(uint8_t byte) {
  // Byte 0 is treated as blank along with the space and the hard blank.
  return byte == ' ' || byte == kHardBlankCell || byte == 0;
}

std::string Hex(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // The high nibble comes first: 0x1F gives "0x1F".
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
}

std::string Cells(int32_t cells) {
  return std::to_string(cells) + (cells == 1 ? " cell" : " cells");
}

}  // namespace

std::optional<TextArea> CheckDialogueWindow(CheckContext& context, const Number& width,
                                            const Number& height, int16_t row_base,
                                            const std::string& window) {
  // Unusable numbers end the check without a finding here.
  if (!width.usable || !height.usable) return std::nullopt;
  if (width.value < 1 || height.value < 1) {
    // When both are below 1, the width's place is named.
    Error(context, width.value < 1 ? width.offset : height.offset,
          window + " has no room for text: its width and height must be 1 or more (they are " +
              std::to_string(width.value) + " and " + std::to_string(height.value) + ")");
    return std::nullopt;
  }
  // A size past kLargestPlaced is not placed at all, so both fit errors are reported for it.
  const bool placed = width.value <= kLargestPlaced && height.value <= kLargestPlaced;
  const Placement p = placed ? Place(width.value, height.value, row_base) : Placement{};
  // The widest size is searched with a height of 1 and the highest with a width of 1, so each
  // bound holds for that dimension alone.
  const int32_t widest = Largest([&](int32_t w) { return ColumnsFit(Place(w, 1, row_base)); });
  const int32_t highest = Largest([&](int32_t h) { return RowsFit(Place(1, h, row_base)); });
  bool fits = true;
  if (!placed || !ColumnsFit(p)) {
    fits = false;
    Error(context, width.offset,
          window + " is " + std::to_string(width.value) +
              " + 3 columns wide with frame and shadow, and does not fit the 80 columns of the "
              "screen: its width can be at most " +
              std::to_string(widest));
  }
  if (!placed || !RowsFit(p)) {
    fits = false;
    Error(context, height.offset,
          window + " is " + std::to_string(height.value) +
              " + 3 rows high with frame and shadow, and does not fit the 25 rows of the "
              "screen: its height can be at most " +
              std::to_string(highest));
  }
  // Covering the standing lines is only a warning and only looked at once the window fits. The
  // banner is named when the top overlaps it, otherwise the status line.
  if (fits && !ClearOfStandingLines(p)) {
    const int32_t keeps =
        Largest([&](int32_t h) { return ClearOfStandingLines(Place(1, h, row_base)); });
    Warning(context, height.offset,
            window + " covers " +
                (p.top <= kTitleBannerLastRow ? std::string("the title banner")
                                              : std::string("the status line")) +
                ": a height of at most " + std::to_string(keeps) + " keeps both in view");
  }
  // A window that is placed but off the screen still returns its area, so its texts are checked
  // too.
  if (!placed) return std::nullopt;
  return TextArea{width.value, height.value};
}

void CheckWindowTitle(CheckContext& context, const Token& title, TextArea area,
                      const std::string& window) {
  if (!title.usable) return;
  // The title is laid out on the frame line, row 0, from the corner column 0. A wrap moves it into
  // row 1, and a one-row window cuts it.
  const TextLayout layout = LayOutText(title.text.view(), area, 0, 0);
  // Any of the three flags means the title does not stay on the frame line.
  if (layout.wrapped || layout.cut || layout.scrolled) {
    Error(context, title.offset,
          "the title of " + window + " takes " + Cells(os::TextCells(title.text.view())) +
              ", but the top frame line holds " + Cells(area.width + 1) + " from its corner: " +
              (layout.cut ? "the rest is cut" : "the rest runs into the window's first row"));
  }
}

bool ReportOverrun(CheckContext& context, const Token& text, const TextLayout& layout,
                   TextArea area, const std::string& what, const std::string& from,
                   const std::string& window) {
  // A run-over without a scroll comes first. A scroll whose only cause is a cursor wrap is put
  // down to the markup. Any other scroll means the text ran below the last row.
  if (layout.wrapped && !layout.scrolled) {
    Error(context, text.offset,
          what + " takes " + Cells(os::TextCells(text.text.view())) + from +
              ": it runs past the right edge of " + window + " (column " +
              std::to_string(area.width) + ") and goes on in the next row");
  } else if (layout.scrolled && layout.cursor_wrapped && !layout.wrapped) {
    Error(context, text.offset,
          what + " fills the last row of " + window +
              " up to its right edge, and the markup behind its last character moves the "
              "cursor on: the window's text scrolls up");
  } else if (layout.scrolled) {
    Error(context, text.offset,
          what + " runs below the last row of " + window + " (row " + std::to_string(area.height) +
              "), and the window's text scrolls up");
  } else {
    // false tells the caller nothing was reported; CheckPlacedText does not use the result.
    return false;
  }
  return true;
}

std::optional<TextLayout> CheckPlacedText(CheckContext& context, int32_t position_offset,
                                          int32_t column, int32_t row, const Token& text,
                                          TextArea area, const std::string& what,
                                          const std::string& window) {
  // A start outside the area is reported instead of laying anything out.
  if (column < 1 || column > area.width || row < 1 || row > area.height) {
    Error(context, position_offset,
          what + " at column " + std::to_string(column) + ", row " + std::to_string(row) +
              " stands outside the text area of " + window + " (columns 1 to " +
              std::to_string(area.width) + ", rows 1 to " + std::to_string(area.height) + ")");
    return std::nullopt;
  }
  if (!text.usable) return std::nullopt;
  const TextLayout layout = LayOutText(text.text.view(), area, column, row);
  ReportOverrun(context, text, layout, area, what, " from column " + std::to_string(column),
                window);
  // The layout is returned even when an overrun was reported.
  return layout;
}

void CheckColours(CheckContext& context, const Token& text, uint8_t scheme,
                  const std::string& what) {
  if (!text.usable) return;
  // The scheme is taken modulo kSchemeCount, so any byte picks a scheme.
  const os::ColourScheme& colours = os::kStartColourSchemes[scheme % os::kSchemeCount];
  const std::string_view bytes = text.text.view();
  // Each toggle flips its bit in state, and state indexes the scheme's attributes.
  uint8_t state = 0;  // each write starts in the plain colour
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    const os::MarkupByte markup = os::MarkupOf(byte);
    if (markup.kind == os::MarkupKind::kColourToggle) {
      state ^= markup.colour_bit;
      continue;
    }
    // Blanks show as background in any colour, so only visible characters are tested.
    if (markup.kind != os::MarkupKind::kCharacter || IsBlankCell(byte)) continue;
    const uint8_t attribute = colours.attr[state];
    if (!os::HidesCharacters(attribute)) continue;
    std::size_t end = i;
    // The word shown runs from here to the next byte that takes no cell.
    while (end < bytes.size() && !os::TakesNoCell(static_cast<uint8_t>(bytes[end])))
      ++end;
    Warning(context, text.offset,
            "the colour markup of " + what + " draws '" + Shown(bytes.substr(i, end - i)) +
                "' in markup state " + std::to_string(state) + ", whose colour " + Hex(attribute) +
                " in colour scheme " + std::to_string(scheme) +
                " has the same foreground and background: it cannot be seen; check the ~, ⌂ "
                "and φ before it");
    // A text gets one warning, for the first hidden character.
    return;
  }
}

void CheckStatusText(CheckContext& context, const Token& text, const std::string& what) {
  if (!text.usable) return;
  CheckColours(context, text, os::kSchemeStatusLine, what);
  // A status text too long for its one row is cut rather than wrapped; a line feed makes NextRow
  // scroll. cut is tested first.
  const TextLayout layout = LayOutText(text.text.view(), kStatusArea, 1, 1);
  if (layout.cut) {
    Warning(context, text.offset,
            what + " takes " + Cells(os::TextCells(text.text.view())) +
                ": the status line shows 80, and the rest is cut");
  } else if (layout.scrolled) {
    Warning(context, text.offset,
            what + " holds a line feed (^J), which scrolls the one-row status line empty");
  }
}

void CheckMessageBox(CheckContext& context, const Token& title, const Token& text,
                     ButtonRow buttons, uint8_t scheme, const std::string& what) {
  if (!text.usable) return;
  CheckColours(context, text, scheme, "the text of " + what);
  // Only the text up to the first NUL is measured and laid out, as the C string MeasureBox reads.
  const std::string body = NulText(text.text);
  const os::BoxSize size = os::MeasureBox(body.c_str(), buttons.value_or(0), buttons.has_value());
  // The text area is the box's size without its frame and shadow.
  const TextArea area{size.width - kBoxFrameAndShadow, size.height - kBoxFrameAndShadow};
  const TextLayout layout = LayOutText(body, area, kBoxTextColumn, kBoxTextRow);
  const int32_t text_rows = buttons.has_value() ? area.height - kBoxRowsBelowText : area.height;
  if (layout.wrapped) {
    Warning(context, text.offset,
            "the text of " + what + " has a line wider than a message box shows (" +
                std::to_string(os::kMaxBoxWidth - kBoxFrameAndShadow) + " cells): it wraps");
  } else if (layout.scrolled || layout.lowest_row > text_rows) {
    Warning(context, text.offset,
            "the text of " + what + " has more rows than a message box holds" +
                (buttons.has_value() ? ": the buttons are drawn over its last rows"
                                     : ": its first rows scroll away"));
  }
  if (!title.usable || title.text.empty()) return;
  os::ShortString heading;
  // The heading is the title centred, with toggle 4 and a blank on each side. That is the form the
  // message counts and the colour check reads.
  heading += static_cast<char>(os::kMarkupCentre);
  heading += static_cast<char>(os::kMarkupToggle4);
  heading += ' ';
  heading += title.text.view();
  heading += ' ';
  Token shown_title = title;
  shown_title.text = heading;
  CheckColours(context, shown_title, scheme, "the title of " + what);
  // The heading is laid out on the top frame row, 0, from column 1.
  const TextLayout top = LayOutText(heading.view(), area, kBoxTitleColumn, 0);
  if (top.wrapped || top.cut) {
    Warning(context, title.offset,
            "the title of " + what + " takes " + Cells(os::TextCells(heading.view())) +
                " with a blank on each side, but the box, as wide as its text, has " +
                Cells(area.width) + " inside: " +
                (top.cut ? "the rest of the title is cut" : "the title runs into the text"));
  }
}

CheckedButton BuiltInButton(const os::BuiltInButton& button) {
  return CheckedButton{button.width, std::string(button.label), button.hot_key};
}

ButtonRow RowOf(std::initializer_list<const CheckedButton*> buttons) {
  int width = 0;
  for (const CheckedButton* button : buttons)
    width += button->width + os::kButtonSpacing;
  return width;
}

std::string NulText(const os::ShortString& token) {
  const std::string text = token.str();
  // With no NUL, find returns npos and the whole text is kept.
  return text.substr(0, text.find('\0'));
}

}  // namespace tools::hlp
