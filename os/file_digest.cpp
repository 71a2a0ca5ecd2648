/*
 * Digests a file reached by name in a directory handle. The name is first classified with fstatat,
 * without following links, and then opened with O_NOFOLLOW. The open handle is checked again to be
 * a regular file, and the file is read in 64 KiB pieces into SHA-256. The caller's FileDigest is
 * written only when the whole read succeeds; otherwise it is left untouched.
 */
#include "os/file_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <vector>

namespace os {
namespace {

constexpr std::size_t kDigestPiece = 64 * 1024;
constexpr uint32_t kPermissionBits = 07777;

}  // namespace

DigestState DigestFileAt(int dir_fd, const std::string& name, FileDigest& file) {
  struct stat info;
  if (::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? DigestState::kMissing : DigestState::kFailed;
  if (S_ISLNK(info.st_mode)) return DigestState::kLink;
  if (!S_ISREG(info.st_mode)) return DigestState::kOther;
  // O_NONBLOCK: a FIFO put there meanwhile must not hold the run up; it is refused below.
  const int fd =
      ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // ELOOP from O_NOFOLLOW means a link was put at the name after the fstatat above.
  if (fd < 0) return errno == ELOOP ? DigestState::kLink : DigestState::kFailed;
  // The name may have been replaced between fstatat and openat, so this fstat on the handle
  // decides. It also refills info, so the mode, device and inode stored below are those of the
  // file actually read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return DigestState::kOther;
  }
  Sha256 digest = Sha256Start();
  std::vector<uint8_t> piece(kDigestPiece);
  uint64_t total = 0;
  while (true) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return DigestState::kFailed;
    }
    if (n == 0) break;
    // The size is counted from the bytes read, not taken from st_size, so it matches exactly what
    // went into the digest.
    total += static_cast<uint64_t>(n);
    Sha256Add(digest, std::span<const uint8_t>(piece.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  file.size = total;
  file.mode = static_cast<uint32_t>(info.st_mode & kPermissionBits);
  file.digest = Sha256Finish(digest);
  file.device = static_cast<uint64_t>(info.st_dev);
  file.inode = static_cast<uint64_t>(info.st_ino);
  return DigestState::kRead;
}

}  // namespace os
