/*
 * Makes a one-letter symbolic link to a host path inside a fresh private directory from mkdtemp,
 * and records the link and directory as files in progress; RemoveShortAlias deletes both and drops
 * the notes. An alias holds at most one link, because MakeShortAlias removes any it held first.
 */
#include "os/short_alias.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/files_in_progress.h"

namespace os {

namespace {

// Fixed rather than $TMPDIR, so that the alias is short whatever the environment says.
constexpr char kAliasTemplate[] = "/tmp/qv-XXXXXX";

}  // namespace

bool MakeShortAlias(const std::string& host_path, char letter, ShortAlias& alias,
                    std::string& error) {
  RemoveShortAlias(alias);
  std::error_code ec;
  // The link stores an absolute target, since a relative one would be resolved from the directory
  // under /tmp.
  const std::filesystem::path target = std::filesystem::absolute(host_path, ec);
  if (ec) {
    error = host_path + ": " + ec.message();
    return false;
  }
  // mkdtemp rewrites the X's in place, so it needs a writable copy of the template.
  char directory[sizeof kAliasTemplate];
  std::memcpy(directory, kAliasTemplate, sizeof kAliasTemplate);
  if (::mkdtemp(directory) == nullptr) {
    error = std::string("cannot create a directory under /tmp: ") + std::strerror(errno);
    return false;
  }
  const std::string link = std::string(directory) + "/" + letter;
  const int directory_note = platform::NoteFileInProgress(directory);
  // Noted before it exists, so that no moment passes in which it exists unnoted.
  const int link_note = platform::NoteFileInProgress(link);
  std::string why;
  if (directory_note < 0 || link_note < 0) {
    why = "too many files in progress";
  } else if (::symlink(target.c_str(), link.c_str()) != 0) {
    why = std::strerror(errno);
  }
  if (!why.empty()) {
    error = "cannot create a link under /tmp: " + why;
    ::rmdir(directory);
    platform::ForgetFileInProgress(link_note);
    platform::ForgetFileInProgress(directory_note);
    return false;
  }
  alias.directory = directory;
  alias.name = ShortString(link);
  alias.directory_note = directory_note;
  alias.link_note = link_note;
  return true;
}

void RemoveShortAlias(ShortAlias& alias) {
  if (alias.directory.empty()) return;
  ::unlink(alias.name.str().c_str());
  ::rmdir(alias.directory.c_str());
  platform::ForgetFileInProgress(alias.link_note);
  platform::ForgetFileInProgress(alias.directory_note);
  // An empty directory marks the alias as holding nothing, so a second removal does nothing.
  alias = ShortAlias{};
}

}  // namespace os
