#pragma once
// How a PC text attribute looks on a terminal, as a pure function of the attribute and of the
// number of colours the terminal has.
//
// PC attribute: bits 0-3 foreground (bit 3 bright), bits 4-6 background, bit 7 bright
// background (the installer never blinks). PC colour numbers put blue in bit 0 and red in bit
// 2; ANSI numbers the other way round, so the two bits swap.
// - 16 colours or more: both colours as they are, bright background included.
// - 8 colours: a bright foreground becomes bold; the background loses its bright bit. Many
//   terminals show bold in a heavier face but the same colour, so a bright colour on its own
//   dark base (bright cyan on cyan, dark grey on black) would vanish into its background: such
//   text takes a colour that stands out instead. Dark grey becomes dim grey; any other bright
//   colour becomes bold white, or black on grey.
// - no colours: what is lighter of the two becomes the foreground (reverse video when the
//   background is lighter), and a bright foreground on a dark background is bold, so that
//   windows, highlight bars and buttons stay apart.

#include <cstdint>

namespace platform {

struct CellLook {
  int16_t foreground = -1;  // ANSI colour number 0-15; -1 with no colours
  int16_t background = -1;
  bool bold = false;
  bool reverse = false;
  bool dim = false;  // fainter than normal (dark grey where there is no dark grey)

  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The ANSI number of a PC colour number (0-15).
int AnsiColour(int pc_colour);

// terminal_colours: the terminal's colour count (0 when it has none).
CellLook LookOfAttribute(uint8_t attribute, int terminal_colours);

}  // namespace platform
