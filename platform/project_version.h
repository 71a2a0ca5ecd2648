#pragma once
// The release of Quorvane Install: the version that qpack and qinstall print for --version and
// that the manual pages carry. CMake takes its project version from this line as well, so this
// is the one place to change it.

#include <string_view>

namespace platform {

inline constexpr std::string_view kProjectVersion = "2.11";

}  // namespace platform
