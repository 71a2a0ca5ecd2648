#pragma once
// Where a markup text lands in a window, worked out without a screen: the cursor arithmetic of
// the installer's renderer (ui/markup_text.h) over a text area of a given size. The control-file
// check asks it whether a label, a title or a line stays inside its window.
//
// Positions are text-cursor positions: column 1, row 1 is the first cell of the text area; on a
// framed window column 0 and row 0 are the frame. Before each byte the renderer wraps when the
// cursor plus the characters gathered so far pass the area's width; at the last row it scrolls,
// and a window one row high drops the rest.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tools::hlp {

struct TextArea {
  int32_t width = 0;   // inner width W
  int32_t height = 0;  // inner height H
};

struct TextLayout {
  int32_t column = 0;  // the text cursor after the text (where GetCursor finds it)
  int32_t row = 0;
  // The cursor went on in the next row at the right edge. A colour toggle behind a row filled
  // to its last cell does that too, with nothing to show for it but the cursor.
  bool cursor_wrapped = false;
  bool wrapped = false;    // ... and a character or a line end came after it: the text ran over
  bool cut = false;        // a window one row high dropped characters of the text
  bool scrolled = false;   // the text area scrolled up under the text
  int32_t cells = 0;       // characters written
  int32_t lowest_row = 0;  // the last row a character was written in
};

// Lays text out from (column, row) as the installer's WriteText does. piece_bytes above 0 splits
// the text into pieces of that many bytes, each written on its own (colour and alignment start
// afresh, the cursor goes on): the standard text channel hands its buffer over in such pieces.
TextLayout LayOutText(std::string_view text, TextArea area, int32_t column, int32_t row,
                      std::size_t piece_bytes = 0);

}  // namespace tools::hlp
