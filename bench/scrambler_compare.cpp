// The software scrambler against the x87 unit over a long stretch of keystream: both seeded from
// the key (the software form from its written-down accumulator, the unit from the key text and
// constants), both run chunk by chunk over zeroed buffers; the keystream bytes must be identical
// and, after every chunk, the accumulators too, to the bit. Also reports each form's throughput.
//
// Usage: scrambler_compare [MIB]   (default 1024, that is 1 GiB; exit code 1 on a difference)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decode/scrambler.h"
#include "decode/x87/scrambler_x87.h"

namespace {

constexpr int32_t kChunk = 1 << 20;
constexpr long kDefaultMebibytes = 1024;

}  // namespace

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const long mebibytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : kDefaultMebibytes;
  if (mebibytes <= 0) {
    std::fprintf(stderr, "usage: scrambler_compare [MIB]\n");
    return 2;
  }
  std::vector<uint8_t> ours(kChunk), theirs(kChunk);
  decode::ScramblerSeed();
  decode::Extended80 reference = decode::X87ScramblerSeed();
  if (decode::ScramblerAccumulatorBytes() != decode::Extended80Bytes(reference)) {
    std::printf("seeded accumulators differ\n");
    return 1;
  }
  Clock::duration software{}, x87{};
  for (long chunk = 0; chunk < mebibytes; ++chunk) {
    std::memset(ours.data(), 0, ours.size());
    std::memset(theirs.data(), 0, theirs.size());
    const Clock::time_point start = Clock::now();
    decode::ScramblerApply(ours.data(), kChunk);
    const Clock::time_point middle = Clock::now();
    reference = decode::X87ScramblerApply(reference, theirs.data(), kChunk);
    x87 += Clock::now() - middle;
    software += middle - start;
    if (ours != theirs) {
      std::size_t k = 0;
      while (ours[k] == theirs[k])
        ++k;
      std::printf("keystream differs at byte %ld\n", chunk * kChunk + static_cast<long>(k));
      return 1;
    }
    if (decode::ScramblerAccumulatorBytes() != decode::Extended80Bytes(reference)) {
      std::printf("accumulators differ after byte %ld\n", (chunk + 1) * kChunk);
      return 1;
    }
  }
  const double bytes = static_cast<double>(mebibytes) * kChunk;
  const double software_s = std::chrono::duration<double>(software).count();
  const double x87_s = std::chrono::duration<double>(x87).count();
  std::printf("%ld MiB of keystream identical, accumulators identical after every MiB\n",
              mebibytes);
  std::printf("software %.1f MB/s, x87 %.1f MB/s, software/x87 %.2f\n", bytes / software_s / 1e6,
              bytes / x87_s / 1e6, x87_s / software_s);
  return 0;
}
