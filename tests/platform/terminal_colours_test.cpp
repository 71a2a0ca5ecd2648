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
      {0x30, 8, {0, 6, false, false}},
      {0x78, 8, {0, 7, true, false}},  // dark grey on grey: black, bold where bold brightens
      // 8 colours, a bright colour on its own dark base: bold alone would leave the text in
      // its background's colour where bold does not brighten, so it changes colour instead.
      {0x08, 8, {7, 0, false, false, true}},  // dark grey on black (shadows): dim grey
      {0x3B, 8, {7, 6, true, false}},         // bright cyan on cyan: white
      {0x6E, 8, {7, 3, true, false}},         // yellow on brown: white
      {0x19, 8, {7, 4, true, false}},         // bright blue on blue: white
      {0x7F, 8, {0, 7, false, false}},        // white on grey: black
      {0xBB, 8, {7, 6, true, false}},         // the same on a bright background
      {0x33, 8, {6, 6, false, false}},        // cyan on cyan is meant to hide: left alone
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
                            << look.reverse << " dim " << look.dim;
  }
}

}  // namespace
}  // namespace platform
