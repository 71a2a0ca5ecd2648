#include "os/short_alias.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace os {

namespace {

// Fixed rather than $TMPDIR, so that the alias is short whatever the environment says.
constexpr char kAliasTemplate[] = "/tmp/qv-XXXXXX";

}  // namespace

bool MakeShortAlias(const std::string& host_path, char letter, ShortAlias& alias,
                    std::string& error) {
  RemoveShortAlias(alias);
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::absolute(host_path, ec);
  if (ec) {
    error = host_path + ": " + ec.message();
    return false;
  }
  char directory[sizeof kAliasTemplate];
  std::memcpy(directory, kAliasTemplate, sizeof kAliasTemplate);
  if (::mkdtemp(directory) == nullptr) {
    error = std::string("cannot create a directory under /tmp: ") + std::strerror(errno);
    return false;
  }
  const std::string link = std::string(directory) + "/" + letter;
  if (::symlink(target.c_str(), link.c_str()) != 0) {
    error = std::string("cannot create a link under /tmp: ") + std::strerror(errno);
    ::rmdir(directory);
    return false;
  }
  alias.directory = directory;
  alias.name = ShortString(link);
  return true;
}

void RemoveShortAlias(ShortAlias& alias) {
  if (alias.directory.empty()) return;
  ::unlink(alias.name.str().c_str());
  ::rmdir(alias.directory.c_str());
  alias.directory.clear();
  alias.name = ShortString();
}

}  // namespace os
