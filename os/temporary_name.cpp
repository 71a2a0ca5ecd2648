#include "os/temporary_name.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace os {
namespace {

constexpr int kTemporaryNameLetters = 10;
constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kNameLetterCount = sizeof kNameLetters - 1;

}  // namespace

std::string TemporaryName() {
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
  std::string name = kTemporaryPrefix;
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    const unsigned value = (i < got ? bytes[i] : 0u) ^ (mix >> (i % 24));
    name += kNameLetters[value % kNameLetterCount];
  }
  return name;
}

}  // namespace os
