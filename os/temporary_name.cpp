#include "os/temporary_name.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace os {
namespace {

constexpr int kTemporaryNameLetters = 10;
constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kNameLetterCount = sizeof kNameLetters - 1;

// The run's secret: taken from the system's randomness once, not once per name (a group of a
// hundred thousand files would otherwise ask the system twice per file).
uint64_t RunSeed() {
  uint64_t seed = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&seed);
  std::size_t got = 0;
  while (got < sizeof seed) {
    const ssize_t n = ::getrandom(bytes + got, sizeof seed - got, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // Without the system's randomness the names still differ per process and per run; O_EXCL
  // keeps them safe either way.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t fallback = static_cast<uint64_t>(::getpid()) << 32 ^
                            static_cast<uint64_t>(now.tv_sec) * 1000000007u ^
                            static_cast<uint64_t>(now.tv_nsec);
  return got == sizeof seed ? seed : seed ^ fallback;
}

// A 64-bit mix in which every bit of the input reaches every bit of the output, so that names
// from consecutive counts look unrelated and the seed cannot be read back from one name.
uint64_t Mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15u;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
  return value ^ (value >> 31);
}

}  // namespace

std::string TemporaryName() {
  static const uint64_t seed = RunSeed();
  static std::atomic<uint64_t> counter{0};
  // The seed's mix and a count of the names made so far: a fresh name on every call, unguessable
  // without the seed.
  uint64_t value = Mix(seed ^ Mix(counter.fetch_add(1, std::memory_order_relaxed)));
  std::string name = kTemporaryPrefix;
  for (int i = 0; i < kTemporaryNameLetters; ++i) {
    name += kNameLetters[value % kNameLetterCount];
    value /= kNameLetterCount;
  }
  return name;
}

}  // namespace os
