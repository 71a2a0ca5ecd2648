#pragma once
// The size, permission bits and SHA-256 of a regular file reached by its name in a directory
// handle, never through a link: what the install record keeps of each file, and what removing
// an installation compares with it.

#include <cstdint>
#include <string>

#include "os/sha256.h"

namespace os {

struct FileDigest {
  uint64_t size = 0;
  uint32_t mode = 0;  // permission bits
  Sha256Digest digest{};
  uint64_t device = 0;  // which file it was, so that a file put there since can be told apart
  uint64_t inode = 0;
};

enum class DigestState : uint8_t {
  kRead,
  kMissing,  // nothing stands at the name
  kLink,     // a symbolic link stands there: not followed
  kOther,    // a directory, a device or anything else that is not a regular file
  kFailed,   // it could not be read
};

// Reads the regular file name in the directory open as dir_fd (O_NOFOLLOW).
DigestState DigestFileAt(int dir_fd, const std::string& name, FileDigest& file);

}  // namespace os
