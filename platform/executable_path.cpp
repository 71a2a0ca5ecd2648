#include "platform/executable_path.h"

#include <limits.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace platform {

std::string HostExecutablePath(const char* proc_link, const char* started_as) {
  std::array<char, PATH_MAX> buffer{};
  const ssize_t length = readlink(proc_link, buffer.data(), buffer.size());
  if (length > 0 && static_cast<std::size_t>(length) < buffer.size()) {
    return std::string(buffer.data(), static_cast<std::size_t>(length));
  }
  // A shell resolves a PATH search before it starts us, so the name is a full path or one from
  // the current directory, which the installer never changes.
  if (started_as == nullptr || realpath(started_as, buffer.data()) == nullptr) return {};
  return buffer.data();
}

std::string ExecutablePath() {
  // The kernel keeps the name given to execve for the program; it needs no /proc. The bytes stay
  // as the host gives them, so that the companion files can be named from them in any folder.
  const auto* started_as = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  return HostExecutablePath("/proc/self/exe", started_as);
}

}  // namespace platform
