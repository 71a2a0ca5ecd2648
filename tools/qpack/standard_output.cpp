/*
 * Runs a command whose output operand is "-" against a private temporary directory, then streams
 * the finished file to the caller's stream. A unique directory is made under TMPDIR (or /tmp), and
 * the output operand is pointed at a fixed name inside it. The directory and the file are noted as
 * files in progress before the command runs, and forgotten only after both are removed. The
 * command's summary goes to a throwaway stream. The file is read back only when the command
 * returned kQpackOk.
 */
#include "tools/qpack/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files_in_progress.h"
#include "tools/qpack/qpack_message.h"

namespace tools {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr char kFileName[] = "/output";

std::string TemporaryDirectoryBase() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

// Copies the file at path to out; false when it cannot be read.
bool CopyToStream(const std::string& path, std::ostream& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> piece(kPiece);
  bool read_whole = true;
  for (;;) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    // A read interrupted by a signal is retried. End of file (0) or an error stops the loop, and
    // bytes already read stay written to out.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_whole = false;
    if (n <= 0) break;
    out.write(piece.data(), n);
  }
  ::close(fd);
  return read_whole;
}

}  // namespace

int RunToStandardOutput(const QpackCommand& command, CommandWords words, std::ostream& out,
                        std::ostream& err) {
  const std::string name = CommandName(command);
  std::string directory = TemporaryDirectoryBase() + "/qpack-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is passed.
  if (::mkdtemp(directory.data()) == nullptr) {
    QpackMessage(err, name, "",
                 "cannot make a temporary directory for standard output: " +
                     std::string(std::strerror(errno)));
    return kQpackFailed;
  }
  const int kept_note = platform::NoteFileInProgress(directory);
  const std::string path = directory + kFileName;
  const int file_note = platform::NoteFileInProgress(path);
  words.operands[static_cast<std::size_t>(command.output_operand)] = path;
  std::ostringstream summary;  // names the temporary file: not for the user
  int code = command.run(words, summary, err);
  if (code == kQpackOk && !CopyToStream(path, out)) {
    QpackMessage(err, name, "", "cannot read back the output for standard output");
    code = kQpackFailed;
  }
  ::unlink(path.c_str());
  ::rmdir(directory.c_str());
  platform::ForgetFileInProgress(file_note);
  platform::ForgetFileInProgress(kept_note);
  return code;
}

}  // namespace tools
