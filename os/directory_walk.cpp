/*
 * Opens directories by handle. OpenTargetDirectory and OpenHostDirectory first make every missing
 * level along the path, then open the end with O_DIRECTORY. OpenSubDirectory works one level down
 * from a parent handle: it never follows a link at the name, and makes the level only when asked.
 * Each step that may change a directory also forgets the cached directory listing.
 */
#include "os/directory_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "os/file_services.h"
#include "platform/directory_listing.h"
#include "platform/dos_path.h"

namespace os {
namespace {

constexpr mode_t kNewDirectoryMode = 0777;  // the umask takes off what the user withholds
constexpr int kDirectoryOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Another process that removes and makes the name again between our calls gets this many tries.
constexpr int kOpenAttempts = 4;

int OpenDirectory(const std::string& host_path) {
  if (host_path.empty()) return -1;
  const int fd = ::open(host_path.c_str(), kDirectoryOpenFlags);
  return fd < 0 ? -1 : fd;
}

}  // namespace

int OpenTargetDirectory(const ShortString& dos_path) {
  MakeDirPath(dos_path);
  return OpenDirectory(platform::HostPath(dos_path.view()));
}

int OpenHostDirectory(const std::string& host_path) {
  std::error_code ec;
  std::filesystem::create_directories(host_path, ec);
  platform::ForgetDirectoryListing();
  return OpenDirectory(host_path);
}

SubDirectory OpenSubDirectory(int parent_fd, std::string_view dos_name, bool create) {
  SubDirectory sub;
  sub.host_name = platform::HostNameAt(parent_fd, dos_name);
  // An empty name is refused with state kFailed, and so are "." and "..", which would name the
  // parent itself or the parent's own parent.
  if (sub.host_name.empty() || sub.host_name == "." || sub.host_name == "..") return sub;
  const char* name = sub.host_name.c_str();
  bool made = false;
  // Example, a missing name with create: pass 1 fails to open, fstatat gives ENOENT, and mkdirat
  // succeeds (made); pass 2 opens it, so created is true.
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const int fd = ::openat(parent_fd, name, kDirectoryOpenFlags | O_NOFOLLOW);
    if (fd >= 0) {
      sub.state = SubDirectoryState::kOpened;
      sub.fd = fd;
      sub.created = made;
      return sub;
    }
    struct stat info;
    if (::fstatat(parent_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      sub.state = S_ISLNK(info.st_mode) ? SubDirectoryState::kLink : SubDirectoryState::kFailed;
      // The state is already kFailed here, so if the tries run out this way the call returns
      // kFailed.
      if (S_ISDIR(info.st_mode)) continue;  // it was made meanwhile: open it again
      return sub;
    }
    if (errno != ENOENT) return sub;
    if (!create) {
      sub.state = SubDirectoryState::kMissing;
      return sub;
    }
    if (::mkdirat(parent_fd, name, kNewDirectoryMode) == 0) {
      made = true;
    } else if (errno != EEXIST) {
      return sub;
    }
    platform::ForgetDirectoryListing();
  }
  return sub;
}

}  // namespace os
