#include "driver/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace driver {
namespace {

constexpr mode_t kLogMode = 0666;  // the umask takes off what the user withholds

int& LogFd() {
  static int fd = -1;
  return fd;
}

}  // namespace

bool OpenRunLog(const std::string& path) {
  CloseRunLog();
  LogFd() = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, kLogMode);
  return LogFd() >= 0;
}

void LogLine(std::string_view line) {
  if (LogFd() < 0) return;
  std::string text(line);
  text += '\n';
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(LogFd(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a log that cannot be written does not stop the installation
    done += static_cast<std::size_t>(n);
  }
}

bool RunLogOpen() {
  return LogFd() >= 0;
}

void CloseRunLog() {
  if (LogFd() >= 0) ::close(LogFd());
  LogFd() = -1;
}

}  // namespace driver
