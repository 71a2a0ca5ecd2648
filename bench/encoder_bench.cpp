// Compression of the corpus (tests/fixtures/corpus, each file on its own) at every level:
// speed as bytes of input per second, and the packed size as the counter "packed", beside
// gzip -9's size for the same file (from the corpus README, header and trailer included) as
// "gzip9". A final row per level adds up the corpus.
//
// Decoding speed is decoder_bench's business; this bench also checks that every stream
// decodes to its input and reports an error row when one does not.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "decode/code_tables.h"
#include "decode/decoder.h"
#include "encode/encoder.h"

namespace {

struct CorpusFile {
  const char* name;
  double gzip9;  // gzip -9n's size, from the corpus README
};

constexpr CorpusFile kCorpus[] = {
    {"gpl-3.txt", 12124},     {"curses.h", 19994},  {"readme.md", 2044},
    {"boatmotor.wav", 43197}, {"tmux.elf", 427637},
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, which
// BM_Compress reports as "corpus file missing". BM_CorpusTotal does not check for this, so there
// such a file simply adds zero bytes.
std::vector<uint8_t> Load(const char* name) {
  std::ifstream in(std::string(QUORVANE_SOURCE_DIR) + "/tests/fixtures/corpus/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Io {
  const std::vector<uint8_t>* input;
  size_t pos = 0;
  std::vector<uint8_t> packed;
  // Hands out up to count of the remaining input bytes and advances pos. For a 10-byte input read
  // with count 8, the calls return 8, then 2, then 0.
  static int64_t Read(void* c, uint8_t* buffer, uint32_t count) {
    auto& io = *static_cast<Io*>(c);
    const size_t n = std::min<size_t>(count, io.input->size() - io.pos);
    std::copy_n(io.input->data() + io.pos, n, buffer);
    io.pos += n;
    return static_cast<int64_t>(n);
  }
  // Appends every byte it is given and reports all count bytes as written.
  static int32_t Write(void* c, const uint8_t* buffer, uint32_t count) {
    auto& io = *static_cast<Io*>(c);
    io.packed.insert(io.packed.end(), buffer, buffer + count);
    return static_cast<int32_t>(count);
  }
};

// Io is built fresh on each call, so pos and packed start empty every time, while work is reused
// across calls.
std::vector<uint8_t> Compress(encode::EncoderWork& work, const std::vector<uint8_t>& input,
                              encode::Level level) {
  Io io{&input, 0, {}};
  encode::EncodeIo callbacks;
  callbacks.read = Io::Read;
  callbacks.write = Io::Write;
  callbacks.context = &io;
  encode::EncodeEntry(work, level, false, callbacks);
  return io.packed;
}

struct Sink {
  const std::vector<uint8_t>* packed;
  size_t pos = 0;
  std::vector<uint8_t> out;
  // The same as Io::Read, but over the packed stream and with signed 32-bit counts, which is the
  // decoder's callback signature.
  static int32_t Read(void* c, uint8_t* buffer, int32_t count) {
    auto& s = *static_cast<Sink*>(c);
    const size_t n = std::min<size_t>(static_cast<size_t>(count), s.packed->size() - s.pos);
    std::copy_n(s.packed->data() + s.pos, n, buffer);
    s.pos += n;
    return static_cast<int32_t>(n);
  }
  static int32_t Write(void* c, const uint8_t* buffer, int32_t count) {
    auto& s = *static_cast<Sink*>(c);
    s.out.insert(s.out.end(), buffer, buffer + count);
    return count;
  }
};

// Code lists and decode tables are rebuilt on every call. BytesRemaining is preset to the input's
// size before decoding starts. The check passes only when DecodeEntry returns 0 and the output is
// byte-for-byte equal to the input.
bool DecodesBack(const std::vector<uint8_t>& packed, const std::vector<uint8_t>& input) {
  auto work = std::make_unique<decode::DecoderWork>();
  decode::BuildCodeLists();
  decode::BuildDecodeTables(*work);
  Sink sink{&packed, 0, {}};
  work->BytesRemaining = static_cast<int32_t>(input.size());
  return decode::DecodeEntry(*work, Sink::Read, Sink::Write, &sink, 0) == 0 && sink.out == input;
}

void BM_Compress(benchmark::State& state, const CorpusFile& file, encode::Level level) {
  const std::vector<uint8_t> input = Load(file.name);
  if (input.empty()) {
    state.SkipWithError("corpus file missing");
    return;
  }
  auto work = std::make_unique<encode::EncoderWork>();
  std::vector<uint8_t> packed;
  // Each iteration overwrites packed, so after the loop it holds the last iteration's stream.
  for (auto _ : state) {
    packed = Compress(*work, input, level);
    benchmark::DoNotOptimize(packed.data());
  }
  // The round trip runs once, after timing, so decoding never counts toward the measured speed.
  if (!DecodesBack(packed, input)) {
    state.SkipWithError("the stream does not decode to its input");
    return;
  }
  // Speed counts input bytes: 20 iterations over a 35,000-byte file give 700,000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["packed"] = static_cast<double>(packed.size());
  state.counters["gzip9"] = file.gzip9;
  // For example, a packed size of 11,000 against a gzip9 of 12124 gives about 90.7, and values
  // under 100 are smaller than gzip's.
  state.counters["vs_gzip_%"] = 100.0 * static_cast<double>(packed.size()) / file.gzip9;
}

// Loads every file before timing starts. It does no decode check.
void BM_CorpusTotal(benchmark::State& state, encode::Level level) {
  std::vector<std::vector<uint8_t>> inputs;
  double gzip = 0;
  size_t bytes = 0;
  for (const CorpusFile& f : kCorpus) {
    inputs.push_back(Load(f.name));
    gzip += f.gzip9;
    bytes += inputs.back().size();
  }
  auto work = std::make_unique<encode::EncoderWork>();
  size_t packed = 0;
  for (auto _ : state) {
    // Reset on every iteration, so the counter reports one pass's total rather than a sum over all
    // iterations.
    packed = 0;
    for (const auto& input : inputs)
      packed += Compress(*work, input, level).size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["packed"] = static_cast<double>(packed);
  state.counters["gzip9"] = gzip;
  state.counters["vs_gzip_%"] = 100.0 * static_cast<double>(packed) / gzip;
}

const struct {
  const char* name;
  encode::Level level;
} kLevels[] = {{"fast", encode::Level::kFast},
               {"normal", encode::Level::kNormal},
               {"best", encode::Level::kBest}};

// Registers the benchmarks during static initialization. Each level gets five file rows and then
// its corpus row, 18 in all. The lambdas capture references into the static kLevels and kCorpus
// arrays, which outlive every run.
[[maybe_unused]] const bool kRegistered = [] {
  for (const auto& level : kLevels) {
    for (const CorpusFile& file : kCorpus) {
      benchmark::RegisterBenchmark(
          (std::string("Compress/") + level.name + "/" + file.name).c_str(),
          [&file, &level](benchmark::State& s) { BM_Compress(s, file, level.level); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5);
    }
    benchmark::RegisterBenchmark((std::string("Compress/") + level.name + "/corpus").c_str(),
                                 [&level](benchmark::State& s) { BM_CorpusTotal(s, level.level); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
  }
  return true;
}();

}  // namespace
