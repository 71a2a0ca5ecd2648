/*
 * Works out where a markup text lands by following the installer's cursor over a text area. Layout
 * gathers cell-taking bytes into a pending run. The run is placed on each alignment, line or
 * return byte, on a wrap and at the end of each write. Centre or right alignment sets where the
 * run starts, and a wrap happens when the cursor plus the run pass the width. LayOutText feeds the
 * text in pieces, one Write each, and returns the final cursor with the flags the window checks
 * read.
 */
#include "tools/hlp/text_layout.h"

#include <algorithm>

#include "os/markup_bytes.h"

namespace tools::hlp {
namespace {

enum class Alignment { kLeft, kCentre, kRight };

struct Layout {
  TextArea area;
  TextLayout result;
  // run counts cells only; colour toggles never add to it.
  int32_t run = 0;  // characters gathered, not yet put on the screen
  Alignment alignment = Alignment::kLeft;
  bool after_wrap = false;  // a wrap has happened: what follows runs over

  void PutRun() {
    if (run == 0) return;
    int32_t& c = result.column;
    if (alignment == Alignment::kRight) {
      // Right alignment ends the run at the last column: width 20, run 5 gives column 16, and the
      // cursor moves on to 21.
      c = area.width + 1 - run;
    } else if (alignment == Alignment::kCentre) {
      // Centring splits the room left from the cursor: at column 1, width 20, run 6 it starts at 1
      // + (20 - 1 + 1 - 6) / 2 = 8.
      c = c + (area.width - c + 1 - run) / 2;
    }
    c += run;
    result.cells += run;
    result.lowest_row = std::max(result.lowest_row, result.row);
    run = 0;
    // Alignment lasts for one run only and then falls back to left.
    alignment = Alignment::kLeft;
  }

  void NextRow() {
    if (result.row < area.height) {
      ++result.row;
    } else {
      // At the last row the row stays where it is and only the scroll is noted.
      result.scrolled = true;
    }
  }

  // False when the rest of the text is dropped.
  bool WrapCheck() {
    if (result.column + run <= area.width) return true;
    // The run gathered so far is placed on the current row before the cursor wraps.
    PutRun();
    result.cursor_wrapped = true;
    // A one-row area cannot wrap, so the rest is dropped.
    if (area.height <= 1) return false;
    NextRow();
    result.column = 1;
    return true;
  }

  // One WriteText call.
  void Write(std::string_view text) {
    alignment = Alignment::kLeft;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // This is taken before WrapCheck moves the cursor, so it tells whether this byte is the one
      // that caused a wrap.
      const bool wraps = result.column + run > area.width;
      if (!WrapCheck()) {
        for (const char rest : text.substr(i)) {
          // Only cell-taking bytes count as cut; markup left in a dropped tail does not.
          if (!os::TakesNoCell(static_cast<uint8_t>(rest))) result.cut = true;
        }
        return;
      }
      after_wrap = after_wrap || wraps;
      const auto byte = static_cast<uint8_t>(text[i]);
      // A wrap counts as a run-over only once a cell-taking byte or a line end follows it. A
      // colour toggle after a full row leaves only cursor_wrapped set.
      if (after_wrap &&
          (!os::TakesNoCell(byte) || byte == os::kMarkupLineFeed || byte == os::kMarkupReturn)) {
        result.wrapped = true;
      }
      switch (byte) {
        case os::kMarkupToggle1:
        case os::kMarkupToggle2:
        case os::kMarkupToggle4:
          break;
        case os::kMarkupCentre:
          PutRun();
          alignment = Alignment::kCentre;
          break;
        case os::kMarkupRight:
          PutRun();
          alignment = Alignment::kRight;
          break;
        case os::kMarkupLeft:
          PutRun();
          alignment = Alignment::kLeft;
          break;
        case os::kMarkupLineFeed:
          PutRun();
          NextRow();
          break;
        case os::kMarkupReturn:
          PutRun();
          // A return goes back to column 1 without moving to a new row.
          result.column = 1;
          break;
        default:
          ++run;
          break;
      }
    }
    // Each write places its last run, so a piece boundary also ends the pending run and its
    // alignment.
    PutRun();
  }
};

}  // namespace

TextLayout LayOutText(std::string_view text, TextArea area, int32_t column, int32_t row,
                      std::size_t piece_bytes) {
  Layout layout;
  layout.area = area;
  layout.result.column = column;
  layout.result.row = row;
  layout.result.lowest_row = row;
  // A piece_bytes of 0 makes one piece longer than the text, so a non-empty text is written in a
  // single Write. An empty text leaves the start position unchanged.
  if (piece_bytes == 0) piece_bytes = text.size() + 1;
  for (std::size_t at = 0; at < text.size(); at += piece_bytes) {
    layout.Write(text.substr(at, piece_bytes));
  }
  return layout.result;
}

}  // namespace tools::hlp
