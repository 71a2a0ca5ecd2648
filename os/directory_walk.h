#pragma once
// The walk down from the target directory by directory handles. The directory the user named,
// and the folders above it, are reached as the user's own path reaches them (links followed,
// every missing level made). Every directory below it that the installation makes or enters
// (DOCUMENT\, TEMPLATE\, REGISTER\) is reached from its parent's handle without following a link
// at its name: another user who may write the target cannot make the installation write
// anywhere else by placing a link there. Names are found without regard to ASCII letter case, as
// everywhere (platform/dos_path.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "os/short_string.h"

namespace os {

// Opens the directory at a DOS-style name, making every missing level first. Returns its
// handle (the caller closes it), or -1 when it is not a directory that can be opened.
int OpenTargetDirectory(const ShortString& dos_path);
// The same for a host path, whose bytes reach the system as they are (no code-page mapping, no
// length limit): an unattended installation's target, a qpack destination.
int OpenHostDirectory(const std::string& host_path);

enum class SubDirectoryState : uint8_t {
  kOpened,   // fd is open
  kLink,     // a symbolic link stands at the name: it was not followed
  kMissing,  // nothing stands there (and it was not to be made)
  kFailed,   // it could not be made or opened (a file stands there, no room, no access)
};

struct SubDirectory {
  SubDirectoryState state = SubDirectoryState::kFailed;
  int fd = -1;            // kOpened: the directory's handle, the caller's to close
  std::string host_name;  // the name it has (or would have) in the parent, as the system takes it
  bool created = false;   // kOpened: this call made it
};

// Opens the sub-directory dos_name (one component) of the directory open as parent_fd, never
// through a link; with create, makes it first when nothing stands at the name.
SubDirectory OpenSubDirectory(int parent_fd, std::string_view dos_name, bool create);

}  // namespace os
