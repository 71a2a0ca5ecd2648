#include "platform/terminal_colours.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TerminalColours, PcColourOrderSwapsRedAndBlue) {
  // black blue green cyan red magenta brown grey, then the bright ones
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc)
    EXPECT_EQ(AnsiColour(pc), expected[pc]) << "PC colour " << pc;
}

TEST(TerminalColours, AttributeLooks) {
  struct Case {
    uint8_t attribute;
    int colours;
    CellLook look;
  };
  const Case cases[] = {
      // 16 colours and more: bright foreground and bright background are real colours.
      {0x07, 16, {7, 0, false, false}},
      {0x1F, 16, {15, 4, false, false}},   // white on blue
      {0x4E, 256, {11, 1, false, false}},  // yellow on red
      {0x9E, 16, {11, 12, false, false}},  // bit 7: bright blue background
      {0x08, 16, {8, 0, false, false}},    // dark grey on black (shadows)
      // 8 colours: a bright foreground is bold, a bright background drops its bright bit.
      {0x1F, 8, {7, 4, true, false}},
      {0x9E, 8, {3, 4, true, false}},
      {0x08, 8, {0, 0, true, false}},
      {0x30, 8, {0, 6, false, false}},
      // No colours: the lighter colour is the foreground.
      {0x1F, 0, {-1, -1, true, false}},   // white on blue: as it is, bold
      {0x17, 0, {-1, -1, false, false}},  // grey on blue
      {0x30, 0, {-1, -1, false, true}},   // black on cyan: reverse
      {0x70, 0, {-1, -1, false, true}},   // black on grey: reverse
      {0x2F, 0, {-1, -1, true, false}},   // white on green
      {0x08, 0, {-1, -1, true, false}},   // dark grey on black
      {0x00, 0, {-1, -1, false, false}},
  };
  for (const Case& c : cases) {
    const CellLook look = LookOfAttribute(c.attribute, c.colours);
    EXPECT_EQ(look, c.look) << "attribute 0x" << std::hex << int{c.attribute} << std::dec
                            << " with " << c.colours << " colours gave fg " << look.foreground
                            << " bg " << look.background << " bold " << look.bold << " reverse "
                            << look.reverse;
  }
}

}  // namespace
}  // namespace platform
