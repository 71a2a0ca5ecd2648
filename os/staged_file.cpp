/*
 * Writes a new file under a random hidden name in the target's own directory, then renames it onto
 * the target on commit, so the target changes in one rename; on discard or a failed commit the
 * temporary is removed. The temporary is noted as a file in progress from before it is created
 * until commit or discard. Each create, rename and removal is wrapped in Begin/EndDirectoryChange
 * with its outcome. Callers write through the handle StageFile returns, then call CommitStagedFile
 * or DiscardStagedFile.
 */
#include "os/staged_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/files_in_progress.h"

namespace os {
namespace {

constexpr char kTemporaryPrefix[] = ".qv-";
constexpr int kTemporaryNameLetters = 10;
constexpr int kNameAttempts = 64;
constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kNameLetterCount = sizeof kNameLetters - 1;
constexpr mode_t kNewFileMode = 0666;  // the umask takes off what the user withholds

// The directory part of a host path, with its last "/" (empty for a name in the current
// directory).
std::string DirectoryOf(const std::string& path) {
  // "DOCS/A.TXT" gives "DOCS/", so the temporary lands beside the target and the rename stays
  // within one file system.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string RandomLetters() {
  unsigned char bytes[kTemporaryNameLetters];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // Without the system's randomness the names still differ per process and per call; O_EXCL
  // keeps them safe either way.
  static unsigned counter = 0;
  unsigned mix = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter * 40503u;
  std::string letters;
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    // Where getrandom gave fewer bytes, the missing ones count as 0 and the per-process, per-call
    // mix alone picks the letter, one of 62.
    const unsigned value = (i < got ? bytes[i] : 0u) ^ (mix >> (i % 24));
    letters += kNameLetters[value % kNameLetterCount];
  }
  return letters;
}

void RemoveTemporary(const std::string& temporary) {
  const platform::DirectoryChange change = platform::BeginDirectoryChange(temporary);
  const bool removed = ::unlink(temporary.c_str()) == 0;
  platform::EndDirectoryChange(change, removed, {}, temporary);
}

void Clear(StagedFile& file) {
  file.handle = -1;
  file.note = -1;
  file.temporary.clear();
  file.final_path.clear();
}

}  // namespace

FileHandle StageFile(const ShortString& name, StagedFile& file) {
  Clear(file);
  std::string final_path = platform::HostPath(name.view());
  if (final_path.empty()) return -1;
  const std::string directory = DirectoryOf(final_path);
  // Only a name that already exists (EEXIST) leads to another attempt, at most 64; any other
  // failure ends at once with -1.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temporary = directory + kTemporaryPrefix + RandomLetters();
    // Noted before it exists, so that no moment passes in which it exists unnoted.
    const int note = platform::NoteFileInProgress(temporary);
    if (note < 0) return -1;
    const platform::DirectoryChange change = platform::BeginDirectoryChange(temporary);
    const int fd =
        ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    platform::EndDirectoryChange(change, fd >= 0, fd >= 0 ? temporary : std::string(), {});
    if (fd >= 0) {
      file.handle = fd;
      file.note = note;
      file.temporary = std::move(temporary);
      file.final_path = std::move(final_path);
      return fd;
    }
    const int error = errno;
    platform::ForgetFileInProgress(note);  // nothing was created: nothing to remove
    if (error != EEXIST) return -1;
  }
  return -1;
}

int32_t CommitStagedFile(StagedFile& file) {
  if (!IsStaged(file)) return -1;
  bool sound = true;
  // A failed close counts as a failed commit: the rename is skipped and the temporary removed.
  if (file.handle >= 0 && ::close(file.handle) != 0) sound = false;
  file.handle = -1;
  if (sound) {
    const platform::DirectoryChange change = platform::BeginDirectoryChange(file.final_path);
    // rename replaces an existing file at final_path in the same step.
    sound = ::rename(file.temporary.c_str(), file.final_path.c_str()) == 0;
    platform::EndDirectoryChange(change, sound, file.final_path, file.temporary);
  }
  if (!sound) RemoveTemporary(file.temporary);
  platform::ForgetFileInProgress(file.note);
  Clear(file);
  return sound ? 0 : -1;
}

void DiscardStagedFile(StagedFile& file) {
  if (!IsStaged(file)) return;
  if (file.handle >= 0) ::close(file.handle);
  RemoveTemporary(file.temporary);
  platform::ForgetFileInProgress(file.note);
  Clear(file);
}

int32_t NoteInProgress(const ShortString& name) {
  const std::string path = platform::HostPath(name.view());
  if (path.empty()) return -1;
  return platform::NoteFileInProgress(path);
}

void ForgetInProgress(int32_t note) {
  platform::ForgetFileInProgress(note);
}

// lstat compares a symbolic link as itself, not its target; two names are the same file when
// device and inode match, and an unmapped or missing name gives false.
bool SameFile(const ShortString& a, const ShortString& b) {
  const std::string path_a = platform::HostPath(a.view());
  const std::string path_b = platform::HostPath(b.view());
  struct stat info_a;
  struct stat info_b;
  if (path_a.empty() || path_b.empty()) return false;
  if (::lstat(path_a.c_str(), &info_a) != 0 || ::lstat(path_b.c_str(), &info_b) != 0) return false;
  return info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
}

}  // namespace os
