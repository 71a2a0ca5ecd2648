#pragma once
// The title banner: one markup text of 136 bytes written at column 1, row 1 of the title
// window. Its first row carries the product and the installation label, right-aligned; the
// second row the release date and the maker's line.

#include <cstddef>
#include <string_view>

#include "os/short_string.h"

namespace driver {

inline constexpr std::string_view kMakerLine = "Installer by the Quorvane Install team.";
inline constexpr std::size_t kMakerLineLength = 39;
static_assert(kMakerLine.size() == kMakerLineLength, "the banner's last line is 39 characters");
inline constexpr std::size_t kTitleBannerLength = 136;

os::ShortString TitleBanner();

}  // namespace driver
