#include "driver/companion_files.h"

namespace driver {

std::string CompanionPath(std::string_view executable, std::string_view extension) {
  const std::size_t slash = executable.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = executable.rfind('.');
  const std::size_t end =
      dot != std::string_view::npos && dot >= name_start ? dot : executable.size();
  std::string path(executable.substr(0, end));
  path += extension;
  return path;
}

}  // namespace driver
