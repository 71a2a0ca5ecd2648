/*
 * Reads, scrambles and writes whole host files for qpack's commands, and turns each failure into
 * one message line through Fail and CannotText. Reads go straight through POSIX file calls. A
 * write goes to a mkstemp file beside the target, which is noted as in progress, filled, given
 * ordinary permissions and renamed over the target, and is removed on any failure.
 */
#include "tools/qpack/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "decode/scrambler.h"
#include "platform/files_in_progress.h"
#include "tools/qpack/qpack_message.h"

namespace tools {
namespace {

// Always returns false, so a caller can end with `ok || Fail(...)`.
bool Fail(const char* verb, const std::string& path, int error, const char* context,
          std::ostream& err) {
  QpackMessage(err, context, path, CannotText(verb, error));
  return false;
}

}  // namespace

std::string CannotText(const char* verb, int error) {
  return std::string("cannot ") + verb + ": " + std::strerror(error);
}

int ReadHostFile(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    return error;
  }
  // bytes is left as it was when open or fstat fails or the path is a directory.
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(info.st_size));  // one block, not a doubling chain
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal is not an error here. A later error leaves bytes holding
      // what was read so far.
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

bool ReadWholeHostFile(const std::string& path, std::string& bytes, const char* context,
                       std::ostream& err) {
  const int error = ReadHostFile(path, bytes);
  return error == 0 || Fail("read", path, error, context, err);
}

bool ScrambleHostBytes(std::string& bytes, const std::string& path, const char* context,
                       std::ostream& err) {
  // ScramblerApply takes an int32_t count, so anything above INT32_MAX bytes is refused before the
  // cast.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    QpackMessage(err, context, path, kTooLargeText);
    return false;
  }
  // Seeding first makes every call start the keystream at its first byte, so applying it twice
  // gives the input back.
  decode::ScramblerSeed();
  decode::ScramblerApply(reinterpret_cast<uint8_t*>(bytes.data()),
                         static_cast<int32_t>(bytes.size()));
  return true;
}

bool WriteWholeHostFile(const std::string& path, const std::string& bytes, const char* context,
                        std::ostream& err) {
  // The temporary name is path plus ".qpack-XXXXXX" in the same directory, so the final rename
  // stays on one file system.
  std::vector<char> temporary(path.begin(), path.end());
  for (char c : std::string(".qpack-XXXXXX"))
    temporary.push_back(c);
  temporary.push_back('\0');
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return Fail("write", path, errno, context, err);
  // A fatal error or a signal that ends qpack meanwhile takes it along.
  const int note = platform::NoteFileInProgress(temporary.data());
  // umask can only be read by setting it, so it is set to 0 and put back at once. With umask 022
  // the file gets 0644 instead of mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  std::size_t written = 0;
  int error = 0;
  while (written < bytes.size() && error == 0) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fchmod(fd, 0666 & ~mask) != 0) error = errno;
  // The first error wins: a close error counts only when writing went well, and the rename is
  // tried only when nothing failed.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.data(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.data());
  platform::ForgetFileInProgress(note);
  if (error != 0) return Fail("write", path, error, context, err);
  return true;
}

}  // namespace tools
