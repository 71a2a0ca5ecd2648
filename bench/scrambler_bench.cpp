// Throughput of ScramblerApply: one generator step per byte, as the installer descrambles its
// control file, package archive and documentation sources.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "decode/scrambler.h"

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

}  // namespace
