#include "driver/title_banner.h"

namespace driver {

namespace {

// Markup: 0x7F 0xED toggle the banner's highlight colour, 0x12 right-aligns what follows,
// 0x0C returns to left alignment, ~ toggles the second colour bit.
constexpr std::string_view kHighlight = "\x7F\xED";

}  // namespace

os::ShortString TitleBanner() {
  os::ShortString banner;
  banner += " ";
  banner += kHighlight;
  banner += "Quorvane v2.11";
  banner += kHighlight;
  banner += " Enhanced SRIF Requestprocessor for OS/2";
  banner += "\x12";
  banner += "~";
  banner += kHighlight;
  banner += "Installation ";
  banner += "\x0C";
  banner += kHighlight;
  banner += " (15-Feb-97)";
  banner += kHighlight;
  banner += "    ";
  banner += kMakerLine;
  return banner;
}

}  // namespace driver
