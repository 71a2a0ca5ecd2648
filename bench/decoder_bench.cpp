// DecodeEntry output throughput on the real fixtures: the text entry (README.md, mostly
// matches) and the audio entry (BOATMO~1.WAV, nearly all literals). Reported as bytes of output
// per second; the read and write functions only copy.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "decode/code_tables.h"
#include "decode/decoder.h"
#include "tests/decode/fixture_archive.h"
#include "tests/fixture_files.h"

namespace {

struct Source {
  const std::vector<uint8_t>* packed;
  size_t pos;
  uint64_t written;
};

int32_t Read(void* context, uint8_t* buffer, int32_t count) {
  auto& s = *static_cast<Source*>(context);
  const size_t n = std::min(static_cast<size_t>(count), s.packed->size() - s.pos);
  std::memcpy(buffer, s.packed->data() + s.pos, n);
  s.pos += n;
  return static_cast<int32_t>(n);
}

int32_t Write(void* context, const uint8_t* buffer, int32_t count) {
  auto& s = *static_cast<Source*>(context);
  benchmark::DoNotOptimize(buffer);
  s.written += static_cast<uint32_t>(count);
  return count;
}

void DecodeFixture(benchmark::State& state, const char* archive_name, size_t entry) {
  const std::filesystem::path path = fixture_files::Rar15(archive_name);
  std::vector<uint8_t> bytes;
  if (!fixture_files::Read(path, bytes)) {
    state.SkipWithError(fixture_files::MissingMessage(path).c_str());
    return;
  }
  const auto archive = decode_test::ParseFixtureArchive(bytes);
  if (archive.entries.size() <= entry) {
    state.SkipWithError(("no entry " + std::to_string(entry) + " in " + path.string()).c_str());
    return;
  }
  const auto& e = archive.entries[entry];
  auto work = std::make_unique<decode::DecoderWork>();
  decode::BuildCodeLists();
  decode::BuildDecodeTables(*work);
  Source source{&e.packed, 0, 0};
  for (auto _ : state) {
    source.pos = 0;
    work->BytesRemaining = static_cast<int32_t>(e.unpacked_size);
    if (decode::DecodeEntry(*work, &Read, &Write, &source, 0) != 0) {
      state.SkipWithError("decode failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(source.written));
}

void BM_DecodeText(benchmark::State& state) {
  DecodeFixture(state, "readme_154_normal.rar", 0);
}
void BM_DecodeAudio(benchmark::State& state) {
  DecodeFixture(state, "audio_dos_names_unpack15.rar", 0);
}

BENCHMARK(BM_DecodeText);
BENCHMARK(BM_DecodeAudio);

}  // namespace
