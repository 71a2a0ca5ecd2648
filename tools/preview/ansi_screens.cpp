/*
 * Renders a preview screen as terminal text: a heading line, then every row as UTF-8 glyphs of its
 * code page 437 bytes. With colours, an SGR sequence is emitted only where a cell's look differs
 * from the last one set in that row. Each row ends with a reset so its colours do not run into the
 * next line.
 */
#include "tools/preview/ansi_screens.h"

#include <string>

#include "platform/code_page_437.h"
#include "platform/terminal_colours.h"

namespace tools::preview {
namespace {

constexpr int kBright = 8;
constexpr uint8_t kForegroundMask = 0x0F;
constexpr int kBackgroundShift = 4;
constexpr int kCursorLook = 0x100;  // beside the 8 attribute bits: the cursor's underline
constexpr int kForegroundBase = 30;
constexpr int kBrightForegroundBase = 90;
constexpr int kBackgroundBase = 40;
constexpr int kBrightBackgroundBase = 100;
constexpr char kReset[] = "\x1b[0m";
constexpr char kBold[] = "\x1b[1m";

// ANSI colours 0 to 7 give base plus n, and 8 to 15 give bright_base plus n minus 8. For example,
// ANSI 9 as a foreground gives 91.
int SgrColour(int pc_colour, int base, int bright_base) {
  const int ansi = platform::AnsiColour(pc_colour);
  return ansi >= kBright ? bright_base + ansi - kBright : base + ansi;
}

}  // namespace

std::string AttributeSgr(uint8_t attribute, bool underline) {
  // The leading 0 clears underline and every other setting, so each sequence stands on its own.
  std::string sgr = "\x1b[0;";
  sgr += std::to_string(
      SgrColour(attribute & kForegroundMask, kForegroundBase, kBrightForegroundBase));
  sgr += ';';
  sgr += std::to_string(
      SgrColour(attribute >> kBackgroundShift, kBackgroundBase, kBrightBackgroundBase));
  if (underline) sgr += ";4";
  sgr += 'm';
  return sgr;
}

void WriteAnsiScreen(std::ostream& out, const PreviewScreen& screen, bool colours) {
  if (colours) {
    out << kBold << '[' << screen.name << ']' << kReset << ' ' << screen.caption << '\n';
  } else {
    out << '[' << screen.name << "] " << screen.caption << '\n';
  }
  for (int row = 0; row < platform::kScreenRows; ++row) {
    std::string line;
    // -1 matches no look, so the first cell of every row always gets a sequence.
    int shown = -1;  // the attribute (and cursor bit) the last SGR set
    for (int column = 0; column < platform::kScreenColumns; ++column) {
      const bool cursor =
          screen.cursor_visible && screen.cursor_row == row && screen.cursor_column == column;
      const uint8_t attribute = screen.Attr(row, column);
      // The cursor bit sits beside the eight attribute bits. A cursor cell with the same colours
      // as its neighbour still counts as a change, and so does the cell after it.
      const int look = attribute | (cursor ? kCursorLook : 0);
      if (colours && look != shown) {
        line += AttributeSgr(attribute, cursor);
        shown = look;
      }
      platform::AppendUtf8(line, platform::Cp437ToUnicode(screen.Char(row, column)));
    }
    if (colours) line += kReset;
    out << line << '\n';
  }
}

}  // namespace tools::preview
