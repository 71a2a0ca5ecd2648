// qpack scramble IN OUT: the installer's keystream over a whole file, read and written in pieces.
#include "tools/scramble/scramble_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "tools/qpack/command_table.h"
#include "tools/qpack/host_files.h"
#include "tools/qpack/qpack_message.h"
#include "tools/qpack/scrambled_output.h"

namespace tools {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr char kCommand[] = "scramble";

}  // namespace

// Streams IN through a ScrambledOutput one megabyte piece at a time. Since the output is written
// under a temporary name and renamed on commit, IN and OUT may be the same path.
int RunScrambleCommand(const CommandWords& words, std::ostream& /*out*/, std::ostream& err) {
  const std::string& in_path = words.operands[0];
  const std::string& out_path = words.operands[1];
  const int fd = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    // Picks the error to report: open's errno when the file did not open, EISDIR for a directory,
    // and otherwise fstat's errno.
    const int error = fd < 0 ? errno : (S_ISDIR(info.st_mode) ? EISDIR : errno);
    if (fd >= 0) ::close(fd);
    QpackMessage(err, kCommand, in_path, CannotText("read", error));
    return kQpackFailed;
  }
  // Keeps the installer's limit: a file larger than INT32_MAX bytes is refused before any output
  // is created.
  if (info.st_size > std::numeric_limits<int32_t>::max()) {
    ::close(fd);
    QpackMessage(err, kCommand, in_path, kTooLargeText);
    return kQpackFailed;
  }
  ScrambledOutput output;
  if (!OpenScrambledOutput(out_path, output)) {
    ::close(fd);
    QpackMessage(err, kCommand, out_path, CannotText("write", output.error));
    return kQpackFailed;
  }
  std::vector<uint8_t> piece(kPiece);
  int read_error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_error = errno;
    if (n <= 0) break;
    // A failed append stops reading. Its error stays in output.error and is reported when
    // CommitScrambledOutput fails below.
    if (!AppendScrambledOutput(output, piece.data(), static_cast<std::size_t>(n))) break;
  }
  ::close(fd);
  // A read error discards the partial output, so OUT stays as it was.
  if (read_error != 0) {
    DiscardScrambledOutput(output);
    QpackMessage(err, kCommand, in_path, CannotText("read", read_error));
    return kQpackFailed;
  }
  if (!CommitScrambledOutput(output)) {
    DiscardScrambledOutput(output);
    QpackMessage(err, kCommand, out_path, CannotText("write", output.error));
    return kQpackFailed;
  }
  return kQpackOk;
}

}  // namespace tools
