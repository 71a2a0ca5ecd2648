/*
 * Removes, one entry at a time, the files and folders an install record lists, reaching each name
 * through folder handles opened from the target. RemoveRecordedInstallation reads the record, runs
 * RemoveFile on every file and then RemoveFolder on every folder, deepest first, and collects each
 * result in Removal.items. Both helpers walk the path with ReachParent and act on its last part
 * through the folder handle it leaves open. Entries that were kept make up a new record; when none
 * were kept, the record file is deleted.
 */
#include "os/install_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/file_digest.h"
#include "platform/directory_listing.h"

namespace os {
namespace {

constexpr int kDirectoryOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder that holds path's last part, reached from target_fd part by part without following
// a link. fd is -1 (and result says why) when it cannot be reached.
struct Parent {
  int fd = -1;
  // Only handles that ReachParent opened itself are owned; the target handle is never closed here.
  bool owned = false;
  std::string name;  // the last part
  RemovalResult result = RemovalResult::kFailed;
  ~Parent() {
    if (owned && fd >= 0) ::close(fd);
  }
};

// Example: for "a/b/c" it opens a, then b (closing a), and leaves name "c"; a path with no slash
// keeps target_fd and uses the whole path as the name.
void ReachParent(int target_fd, const std::string& path, Parent& parent) {
  parent.fd = target_fd;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) {
      parent.name = path.substr(start);
      return;
    }
    const std::string part = path.substr(start, slash - start);
    const int fd = ::openat(parent.fd, part.c_str(), kDirectoryOpenFlags);
    // errno is saved before close can change it.
    const int error = errno;
    if (parent.owned) ::close(parent.fd);
    parent.fd = fd;
    parent.owned = fd >= 0;
    if (fd < 0) {
      struct stat info;
      if (error == ENOENT) {
        parent.result = RemovalResult::kGone;
      } else if (::fstatat(target_fd, path.substr(0, slash).c_str(), &info, AT_SYMLINK_NOFOLLOW) ==
                     0 &&
                 S_ISLNK(info.st_mode)) {
        parent.result = RemovalResult::kLink;
      } else {
        parent.result = error == ENOTDIR ? RemovalResult::kOther : RemovalResult::kFailed;
      }
      return;
    }
    start = slash + 1;
  }
}

RemovalResult RemoveFile(int target_fd, const RecordedFile& file) {
  Parent parent;
  ReachParent(target_fd, file.path, parent);
  if (parent.fd < 0) return parent.result;
  FileDigest read;
  switch (DigestFileAt(parent.fd, parent.name, read)) {
    case DigestState::kRead:
      break;
    case DigestState::kMissing:
      return RemovalResult::kGone;
    case DigestState::kLink:
      return RemovalResult::kLink;
    case DigestState::kOther:
      return RemovalResult::kOther;
    case DigestState::kFailed:
      return RemovalResult::kFailed;
  }
  // The mode is not compared, so a file whose permissions changed is still removed.
  if (read.size != file.size || read.digest != file.digest) return RemovalResult::kChanged;
  // The very file read, not one put at its name meanwhile.
  struct stat info;
  if (::fstatat(parent.fd, parent.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      static_cast<uint64_t>(info.st_dev) != read.device ||
      static_cast<uint64_t>(info.st_ino) != read.inode) {
    return RemovalResult::kChanged;
  }
  if (::unlinkat(parent.fd, parent.name.c_str(), 0) != 0)
    return errno == ENOENT ? RemovalResult::kGone : RemovalResult::kFailed;
  return RemovalResult::kRemoved;
}

RemovalResult RemoveFolder(int target_fd, const std::string& path) {
  Parent parent;
  ReachParent(target_fd, path, parent);
  if (parent.fd < 0) return parent.result;
  struct stat info;
  if (::fstatat(parent.fd, parent.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? RemovalResult::kGone : RemovalResult::kFailed;
  if (S_ISLNK(info.st_mode)) return RemovalResult::kLink;
  if (!S_ISDIR(info.st_mode)) return RemovalResult::kOther;
  if (::unlinkat(parent.fd, parent.name.c_str(), AT_REMOVEDIR) == 0) return RemovalResult::kRemoved;
  // A folder that is not empty may be reported as either ENOTEMPTY or EEXIST.
  if (errno == ENOTEMPTY || errno == EEXIST) return RemovalResult::kNotEmpty;
  return errno == ENOENT ? RemovalResult::kGone : RemovalResult::kFailed;
}

std::size_t Depth(const std::string& path) {
  // The slash count: "a" is 0 and "a/b" is 1.
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

}  // namespace

bool RemovalKeeps(RemovalResult result) {
  return result != RemovalResult::kRemoved && result != RemovalResult::kGone;
}

Removal RemoveRecordedInstallation(int target_fd) {
  Removal removal;
  const RecordRead read = ReadInstallRecordAt(target_fd);
  removal.record = read.state;
  removal.damaged_line = read.line;
  // Any other state touches nothing; items stays empty.
  if (read.state != RecordReadState::kRead) return removal;

  InstallRecord kept;
  for (const RecordedFile& file : read.record.files) {
    const RemovalResult result = RemoveFile(target_fd, file);
    removal.items.push_back({file.path, false, result});
    // Removed and gone files are dropped; each other file is kept with its recorded size, mode and
    // digest.
    if (RemovalKeeps(result)) kept.files.push_back(file);
  }
  // The deepest first, so that a folder emptied of its sub-folders goes too.
  std::vector<std::string> folders = read.record.folders;
  // Stable, so folders of equal depth keep record order: a, a/b, c becomes a/b, a, c.
  std::stable_sort(folders.begin(), folders.end(),
                   [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
  for (const std::string& folder : folders) {
    const RemovalResult result = RemoveFolder(target_fd, folder);
    removal.items.push_back({folder, true, result});
    if (RemovalKeeps(result)) kept.folders.push_back(folder);
  }
  platform::ForgetDirectoryListing();

  removal.everything_went = kept.files.empty() && kept.folders.empty();
  if (removal.everything_went) {
    // A record that is already gone counts as removed; errno is read only when unlinkat failed.
    removal.record_written = ::unlinkat(target_fd, kInstallRecordName, 0) == 0 || errno == ENOENT;
  } else {
    // Kept folders are written in the deepest-first order in which they were tried.
    removal.record_written = WriteInstallRecordAt(target_fd, kept);
  }
  return removal;
}

}  // namespace os
