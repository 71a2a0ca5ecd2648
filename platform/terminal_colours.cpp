/*
 * Maps a PC attribute to the colours and flags a terminal cell shows, choosing by the terminal's
 * colour count as the header sets out.
 */
#include "platform/terminal_colours.h"

#include <array>

namespace platform {
namespace {

constexpr int kBright = 8;
constexpr int kColourMask = 7;
constexpr int kBlack = 0;
constexpr int kGrey = 7;

// Lightness (luma, 0-255) of the 16 colours of the standard PC palette, for terminals without
// colours.
constexpr std::array<uint8_t, 16> kLightness = {
    0,  19,  100, 119, 51,  70,  101, 170,  // black blue green cyan red magenta brown grey
    85, 104, 185, 204, 136, 155, 235, 255,  // dark grey and the bright colours
};

}  // namespace

int AnsiColour(int pc_colour) {
  // The mask 10 keeps the bright and green bits, and blue and red swap: PC 1 (blue) gives ANSI 4,
  // and PC 12 (bright red) gives 8 | 1 = 9.
  return (pc_colour & (kBright | 2)) | ((pc_colour & 1) << 2) | ((pc_colour & 4) >> 2);
}

CellLook LookOfAttribute(uint8_t attribute, int terminal_colours) {
  const int foreground = attribute & 0x0F;
  // This keeps bit 7, so the background is 0 to 15, and 16 colours show a bright background.
  const int background = attribute >> 4;
  CellLook look;
  if (terminal_colours >= 16) {
    look.foreground = static_cast<int16_t>(AnsiColour(foreground));
    look.background = static_cast<int16_t>(AnsiColour(background));
  } else if (terminal_colours >= 8) {
    int shown_foreground = foreground & kColourMask;
    const int shown_background = background & kColourMask;
    look.bold = (foreground & kBright) != 0;
    // For example, 0x3B (bright cyan on cyan) turns bold grey, 0x08 turns dim grey, and 0x7F turns
    // black on grey without bold.
    if (look.bold && shown_foreground == shown_background) {
      if (shown_foreground == kBlack) {
        shown_foreground = kGrey;
        look.bold = false;
        look.dim = true;
      } else if (shown_background == kGrey) {
        shown_foreground = kBlack;
        look.bold = false;
      } else {
        shown_foreground = kGrey;
      }
    }
    look.foreground = static_cast<int16_t>(AnsiColour(shown_foreground));
    look.background = static_cast<int16_t>(AnsiColour(shown_background));
  } else {
    // Both indices are 0 to 15, within kLightness.
    look.reverse = kLightness[background] > kLightness[foreground];
    look.bold = !look.reverse && (foreground & kBright) != 0;
  }
  return look;
}

}  // namespace platform
