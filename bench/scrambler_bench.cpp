// Throughput of ScramblerApply: one generator step per byte, as the installer descrambles its
// control file, package archive and documentation sources. Where the machine has the x87 unit,
// the same run also measures the x87 form of the generator (the reference the software form
// replaced) and, in BM_SoftwareOverX87, both forms in turn over the same buffer: its "speedup"
// counter is the software form's throughput over the x87 form's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "decode/scrambler.h"
#if QUORVANE_X87
#include "decode/x87/scrambler_x87.h"
#endif

namespace {

void BM_ScramblerApply(benchmark::State& state) {
  std::vector<uint8_t> buffer(static_cast<std::size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    decode::ScramblerSeed();
    decode::ScramblerApply(buffer.data(), static_cast<int32_t>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScramblerApply)->Arg(4 << 10)->Arg(1 << 20);

void BM_ScramblerSeed(benchmark::State& state) {
  for (auto _ : state)
    decode::ScramblerSeed();
}
BENCHMARK(BM_ScramblerSeed);

#if QUORVANE_X87

void BM_X87ScramblerApply(benchmark::State& state) {
  std::vector<uint8_t> buffer(static_cast<std::size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    benchmark::DoNotOptimize(decode::X87ScramblerApply(decode::X87ScramblerSeed(), buffer.data(),
                                                       static_cast<int32_t>(buffer.size())));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_X87ScramblerApply)->Arg(4 << 10)->Arg(1 << 20);

// Both forms in turn within every iteration, so that both see the same clock and load.
void BM_SoftwareOverX87(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  std::vector<uint8_t> buffer(static_cast<std::size_t>(state.range(0)), 0x5A);
  const auto count = static_cast<int32_t>(buffer.size());
  Clock::duration software{}, x87{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    decode::ScramblerSeed();
    decode::ScramblerApply(buffer.data(), count);
    benchmark::ClobberMemory();
    const Clock::time_point middle = Clock::now();
    benchmark::DoNotOptimize(
        decode::X87ScramblerApply(decode::X87ScramblerSeed(), buffer.data(), count));
    benchmark::ClobberMemory();
    x87 += Clock::now() - middle;
    software += middle - start;
  }
  const double bytes = static_cast<double>(state.iterations()) * count;
  const double software_s = std::chrono::duration<double>(software).count();
  const double x87_s = std::chrono::duration<double>(x87).count();
  state.counters["software_MB/s"] = bytes / software_s / 1e6;
  state.counters["x87_MB/s"] = bytes / x87_s / 1e6;
  state.counters["speedup"] = x87_s / software_s;
}
BENCHMARK(BM_SoftwareOverX87)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
