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
#include "tools/qpack/scrambled_output.h"

namespace tools {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

}  // namespace

int RunScrambleCommand(const std::vector<std::string>& args, std::ostream& /*out*/,
                       std::ostream& err) {
  if (args.size() != 2) {
    err << "qpack: scramble: expected IN OUT (try 'qpack help scramble')\n";
    return kQpackUsage;
  }
  const std::string& in_path = args[0];
  const int fd = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = fd < 0 ? errno : (S_ISDIR(info.st_mode) ? EISDIR : errno);
    if (fd >= 0) ::close(fd);
    err << "qpack: scramble: cannot read '" << in_path << "': " << std::strerror(error) << "\n";
    return kQpackFailed;
  }
  if (info.st_size > std::numeric_limits<int32_t>::max()) {
    ::close(fd);
    err << "qpack: scramble: '" << in_path << "' is larger than the installer can load\n";
    return kQpackFailed;
  }
  ScrambledOutput output;
  if (!OpenScrambledOutput(args[1], output)) {
    ::close(fd);
    err << "qpack: scramble: cannot write '" << args[1] << "': " << std::strerror(output.error)
        << "\n";
    return kQpackFailed;
  }
  std::vector<uint8_t> piece(kPiece);
  int read_error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_error = errno;
    if (n <= 0) break;
    if (!AppendScrambledOutput(output, piece.data(), static_cast<std::size_t>(n))) break;
  }
  ::close(fd);
  if (read_error != 0) {
    DiscardScrambledOutput(output);
    err << "qpack: scramble: cannot read '" << in_path << "': " << std::strerror(read_error)
        << "\n";
    return kQpackFailed;
  }
  if (!CommitScrambledOutput(output)) {
    DiscardScrambledOutput(output);
    err << "qpack: scramble: cannot write '" << args[1] << "': " << std::strerror(output.error)
        << "\n";
    return kQpackFailed;
  }
  return kQpackOk;
}

}  // namespace tools
