// DecodeEntry output throughput, and the extraction engine's copy of a stored entry, beside zlib's
// inflate of the same data in the same run.
//
// Inputs, all of them in a fresh clone:
//   text    the text files of the corpus (gpl-3.txt, readme.md, README.md, curses.h) one after
//           the other, about 140 KB of real prose, Markdown and C;
//   audio   boatmotor.wav of the corpus, nearly all literals;
//   random  1 MiB from a fixed seed, which no method can shrink.
// Each input is compressed once at set-up, by our encoder at the normal level and by zlib at
// level 6, and each stream is checked to give its input back. The benchmarks then time only the
// decoding, as bytes of output per second: Decode/<input> runs DecodeEntry (the read and write
// functions only copy), Inflate/<input> runs zlib's uncompress.
//
// Decode/<input> also reports "vs_zlib": its own speed divided by the speed of Inflate/<input>,
// measured a moment before it, so that the comparison comes from one run on one machine.
// Alternate/<input> runs the two in turn within every iteration and reports both speeds and
// their ratio; on a shared machine that ratio is the steadier one. Run with
// --benchmark_repetitions=5 and read the medians:
//   build/bin/decoder_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Alternate/random_stored sets random data the way the system extracts it against the same
// zlib inflate: qpack stores an entry that packing does not make smaller, and zlib's deflate at
// level 6 writes random data as stored blocks too. So it runs a test run of the extraction engine
// over qpack's archive of the random input, held in memory (the engine's copy of a stored entry
// and its CRC-32), in turn with zlib's uncompress of its level-6 stream (a copy and Adler-32),
// and reports "ours", "zlib" and "vs_zlib" as Alternate does. One command gives every figure for
// random data:
//   build/bin/decoder_bench --benchmark_filter=Alternate/random --benchmark_repetitions=5
//
// The decoder's speed on the real fixtures (the archives other tools wrote) is Decode/readme
// and Decode/audio_fixture: the packed data of those archives, decoded as the extraction
// engine decodes it.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/archive_source.h"
#include "archive/extract_engine.h"
#include "decode/code_tables.h"
#include "decode/decoder.h"
#include "encode/encoder.h"
#include "tests/decode/fixture_archive.h"
#include "tests/fixture_files.h"
#include "tools/archive/archive_packer.h"

#if QUORVANE_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Inputs -----------------------------------------------------------------------------------

constexpr const char* kTextFiles[] = {"gpl-3.txt", "readme.md", "README.md", "curses.h"};
constexpr const char* kAudioFile = "boatmotor.wav";
constexpr size_t kRandomBytes = size_t{1} << 20;
constexpr uint32_t kRandomSeed = 20261217;

struct Input {
  std::string error;  // set when the input could not be made
  Bytes plain;
  Bytes ours;  // our encoder, normal level
  Bytes zlib;  // zlib level 6
};

bool LoadCorpus(const char* name, Bytes& into, std::string& error) {
  const std::filesystem::path path = fixture_files::Corpus(name);
  Bytes bytes;
  if (!fixture_files::Read(path, bytes)) {
    error = fixture_files::MissingMessage(path);
    return false;
  }
  into.insert(into.end(), bytes.begin(), bytes.end());
  return true;
}

// ---- Our encoder and decoder ------------------------------------------------------------------

struct EncodeIoState {
  const Bytes* plain;
  size_t pos;
  Bytes packed;
  static int64_t Read(void* c, uint8_t* buffer, uint32_t count) {
    auto& io = *static_cast<EncodeIoState*>(c);
    const size_t n = std::min<size_t>(count, io.plain->size() - io.pos);
    std::memcpy(buffer, io.plain->data() + io.pos, n);
    io.pos += n;
    return static_cast<int64_t>(n);
  }
  static int32_t Write(void* c, const uint8_t* buffer, uint32_t count) {
    auto& io = *static_cast<EncodeIoState*>(c);
    io.packed.insert(io.packed.end(), buffer, buffer + count);
    return static_cast<int32_t>(count);
  }
};

Bytes Encode(const Bytes& plain) {
  auto work = std::make_unique<encode::EncoderWork>();
  EncodeIoState io{&plain, 0, {}};
  encode::EncodeIo callbacks;
  callbacks.read = EncodeIoState::Read;
  callbacks.write = EncodeIoState::Write;
  callbacks.context = &io;
  if (!encode::EncodeEntry(*work, encode::Level::kNormal, false, callbacks).ok) return {};
  return io.packed;
}

// The read function copies from the packed bytes; the write function copies into out when it
// is given, and otherwise only counts (the bytes are in the ring already).
struct DecodeIoState {
  const Bytes* packed;
  size_t pos;
  uint8_t* out;
  uint64_t written;
};

int32_t DecodeRead(void* context, uint8_t* buffer, int32_t count) {
  auto& s = *static_cast<DecodeIoState*>(context);
  const size_t n = std::min(static_cast<size_t>(count), s.packed->size() - s.pos);
  std::memcpy(buffer, s.packed->data() + s.pos, n);
  s.pos += n;
  return static_cast<int32_t>(n);
}

int32_t DecodeWrite(void* context, const uint8_t* buffer, int32_t count) {
  auto& s = *static_cast<DecodeIoState*>(context);
  if (s.out != nullptr) std::memcpy(s.out + s.written, buffer, static_cast<size_t>(count));
  benchmark::DoNotOptimize(buffer);
  s.written += static_cast<uint32_t>(count);
  return count;
}

// One DecoderWork with its tables, built once for the whole program.
decode::DecoderWork& Work() {
  static const std::unique_ptr<decode::DecoderWork> work = [] {
    auto w = std::make_unique<decode::DecoderWork>();
    decode::BuildCodeLists();
    decode::BuildDecodeTables(*w);
    return w;
  }();
  return *work;
}

// Decodes packed into out (size unpacked_size). False when DecodeEntry reports failure.
bool Decode(const Bytes& packed, size_t unpacked_size, uint8_t* out) {
  decode::DecoderWork& work = Work();
  DecodeIoState io{&packed, 0, out, 0};
  work.BytesRemaining = static_cast<int32_t>(unpacked_size);
  return decode::DecodeEntry(work, &DecodeRead, &DecodeWrite, &io, 0) == 0 &&
         io.written == unpacked_size;
}

// ---- zlib -------------------------------------------------------------------------------------

#if QUORVANE_HAVE_ZLIB
constexpr int kZlibLevel = 6;

Bytes Deflate(const Bytes& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes packed(size);
  if (compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), kZlibLevel) !=
      Z_OK)
    return {};
  packed.resize(size);
  return packed;
}

bool Inflate(const Bytes& packed, Bytes& out) {
  uLongf size = static_cast<uLongf>(out.size());
  return uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) == Z_OK &&
         size == out.size();
}
#endif

// ---- Set-up -----------------------------------------------------------------------------------

Input MakeInput(const std::string& name) {
  Input in;
  if (name == "text") {
    for (const char* file : kTextFiles) {
      if (!LoadCorpus(file, in.plain, in.error)) return in;
    }
  } else if (name == "audio") {
    if (!LoadCorpus(kAudioFile, in.plain, in.error)) return in;
  } else {
    std::mt19937 generator(kRandomSeed);
    in.plain.resize(kRandomBytes);
    for (uint8_t& byte : in.plain)
      byte = static_cast<uint8_t>(generator());
  }
  in.ours = Encode(in.plain);
  Bytes back(in.plain.size());
  if (in.ours.empty() || !Decode(in.ours, in.plain.size(), back.data()) || back != in.plain) {
    in.error = "our stream of " + name + " does not decode to its input";
    return in;
  }
#if QUORVANE_HAVE_ZLIB
  in.zlib = Deflate(in.plain);
  std::fill(back.begin(), back.end(), 0);
  if (in.zlib.empty() || !Inflate(in.zlib, back) || back != in.plain) {
    in.error = "zlib's stream of " + name + " does not inflate to its input";
  }
#endif
  return in;
}

const Input& InputNamed(const std::string& name) {
  static std::map<std::string, Input> inputs;
  auto it = inputs.find(name);
  if (it == inputs.end()) it = inputs.emplace(name, MakeInput(name)).first;
  return it->second;
}

// zlib's measured runs per input so far in this run. The library calls a benchmark first with
// few iterations to size it; only the runs with the most iterations are the measured ones, and
// with repetitions the ratio divides by their median speed, so that one slow or fast moment of
// a shared machine does not decide it.
struct TimedRun {
  int64_t iterations;
  double speed;  // bytes per second
};
std::map<std::string, std::vector<TimedRun>>& ZlibRuns() {
  static std::map<std::string, std::vector<TimedRun>> runs;
  return runs;
}

double MedianSpeed(const std::vector<TimedRun>& runs) {
  int64_t most = 0;
  for (const TimedRun& r : runs)
    most = std::max(most, r.iterations);
  std::vector<double> speeds;
  for (const TimedRun& r : runs) {
    if (r.iterations == most) speeds.push_back(r.speed);
  }
  std::sort(speeds.begin(), speeds.end());
  const size_t n = speeds.size();
  return n % 2 == 1 ? speeds[n / 2] : (speeds[n / 2 - 1] + speeds[n / 2]) / 2;
}

// Processor time of this thread, as the library measures it: the machine's other work does not
// count.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// ---- Benchmarks -------------------------------------------------------------------------------

void BM_Decode(benchmark::State& state, const std::string& name) {
  const Input& in = InputNamed(name);
  if (!in.error.empty()) {
    state.SkipWithError(in.error.c_str());
    return;
  }
  decode::DecoderWork& work = Work();
  DecodeIoState io{&in.ours, 0, nullptr, 0};
  const double start = ThreadSeconds();
  for (auto _ : state) {
    io.pos = 0;
    work.BytesRemaining = static_cast<int32_t>(in.plain.size());
    if (decode::DecodeEntry(work, &DecodeRead, &DecodeWrite, &io, 0) != 0) {
      state.SkipWithError("decode failed");
      return;
    }
  }
  const double seconds = ThreadSeconds() - start;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.plain.size()));
  state.counters["packed"] = static_cast<double>(in.ours.size());
  const auto zlib = ZlibRuns().find(name);
  if (zlib != ZlibRuns().end() && seconds > 0) {
    const double ours = static_cast<double>(state.iterations() * in.plain.size()) / seconds;
    state.counters["vs_zlib"] = ours / MedianSpeed(zlib->second);
  }
}

#if QUORVANE_HAVE_ZLIB
void BM_Inflate(benchmark::State& state, const std::string& name) {
  const Input& in = InputNamed(name);
  if (!in.error.empty()) {
    state.SkipWithError(in.error.c_str());
    return;
  }
  Bytes out(in.plain.size());
  const double start = ThreadSeconds();
  for (auto _ : state) {
    if (!Inflate(in.zlib, out)) {
      state.SkipWithError("inflate failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  const double seconds = ThreadSeconds() - start;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.plain.size()));
  state.counters["packed"] = static_cast<double>(in.zlib.size());
  if (seconds > 0) {
    ZlibRuns()[name].push_back(
        {state.iterations(), static_cast<double>(state.iterations() * in.plain.size()) / seconds});
  }
}

// Ours and zlib's inflate of in's zlib stream in turn within every iteration, each one's processor
// time summed on its own: whatever the shared machine does to one, it does to the other within
// microseconds, so the ratio holds still where two benchmarks, measured a second apart, drift.
// ours() returns false when it fails. Counters: "ours" and "zlib" in bytes of output per
// second, "vs_zlib" their ratio.
template <typename Ours>
void AlternateWithInflate(benchmark::State& state, const Input& in, Ours ours,
                          const char* ours_failed) {
  Bytes out(in.plain.size());
  double ours_seconds = 0;
  double zlib_seconds = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    if (!ours()) {
      state.SkipWithError(ours_failed);
      return;
    }
    const double middle = ThreadSeconds();
    if (!Inflate(in.zlib, out)) {
      state.SkipWithError("inflate failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
    const double end = ThreadSeconds();
    ours_seconds += middle - start;
    zlib_seconds += end - middle;
  }
  const double bytes =
      static_cast<double>(state.iterations()) * static_cast<double>(in.plain.size());
  if (ours_seconds > 0 && zlib_seconds > 0) {
    state.counters["ours"] = bytes / ours_seconds;
    state.counters["zlib"] = bytes / zlib_seconds;
    state.counters["vs_zlib"] = zlib_seconds / ours_seconds;
  }
}

// Both decoders in turn (AlternateWithInflate).
void BM_Alternate(benchmark::State& state, const std::string& name) {
  const Input& in = InputNamed(name);
  if (!in.error.empty()) {
    state.SkipWithError(in.error.c_str());
    return;
  }
  decode::DecoderWork& work = Work();
  DecodeIoState io{&in.ours, 0, nullptr, 0};
  AlternateWithInflate(
      state, in,
      [&] {
        io.pos = 0;
        work.BytesRemaining = static_cast<int32_t>(in.plain.size());
        return decode::DecodeEntry(work, &DecodeRead, &DecodeWrite, &io, 0) == 0;
      },
      "decode failed");
}
#endif

// ---- Random data the way the system extracts it ----------------------------------------------

// The random input as qpack packs it: an archive of one entry, which packing does not make
// smaller and which is therefore stored.
struct StoredInput {
  std::string error;
  Bytes archive;
};

constexpr const char* kStoredEntryName = "RANDOM.BIN";

int32_t ReadStoredArchive(void* context, int64_t position, uint8_t* buffer, int32_t count) {
  const Bytes& archive = *static_cast<const Bytes*>(context);
  if (position < 0 || static_cast<uint64_t>(position) > archive.size()) return -1;
  const size_t n =
      std::min(static_cast<size_t>(count), archive.size() - static_cast<size_t>(position));
  std::memcpy(buffer, archive.data() + position, n);
  return static_cast<int32_t>(n);
}

archive::ArchiveSource StoredSource(const Bytes& archive) {
  archive::ArchiveSource source;
  source.context = const_cast<Bytes*>(&archive);
  source.size = static_cast<int64_t>(archive.size());
  source.read_at = ReadStoredArchive;
  return source;
}

// What a test run says about its entries.
struct TestedEntries {
  int tested_stored = 0;  // entries copied as stored, whose checksum matched
  int other = 0;
};

void NoteTestedEntry(void* context, const archive::EntryReport& report) {
  auto& seen = *static_cast<TestedEntries*>(context);
  if (report.outcome == archive::EntryOutcome::kTested &&
      report.header->method == archive::kMethodStored) {
    ++seen.tested_stored;
  } else {
    ++seen.other;
  }
}

StoredInput MakeStoredInput() {
  StoredInput stored;
  const Input& random = InputNamed("random");
  if (!random.error.empty()) {
    stored.error = random.error;
    return stored;
  }
  tools::PackSource source;
  source.name = kStoredEntryName;
  source.bytes = random.plain;
  std::vector<tools::PackedEntry> entries;
  if (!tools::PackArchiveToMemory({source}, tools::PackOptions{}, stored.archive, entries,
                                  stored.error)) {
    return stored;
  }
  if (entries.size() != 1 || entries[0].method != archive::kMethodStored) {
    stored.error = "the archiver did not store the random data";
    return stored;
  }
  // The engine must copy it as stored and find its checksum right.
  TestedEntries seen;
  archive::ExtractSettings& settings = archive::Extraction();
  const archive::ExtractSettings before = settings;
  settings.report = NoteTestedEntry;
  settings.report_context = &seen;
  const int32_t result = archive::TestArchiveFrom(StoredSource(stored.archive));
  settings = before;
  if (result != archive::kExtractOk || seen.tested_stored != 1 || seen.other != 0) {
    stored.error = "the test run does not copy the stored entry with its checksum right";
  }
  return stored;
}

const StoredInput& RandomStored() {
  static const StoredInput stored = MakeStoredInput();
  return stored;
}

#if QUORVANE_HAVE_ZLIB
// The random input as the system extracts it, beside zlib's inflate of zlib's own stream of it
// (which deflate at level 6 writes as stored blocks): a test run of the extraction engine over
// the archive in memory (copy through the engine's buffer, CRC-32), then zlib's uncompress (copy,
// Adler-32), in turn within every iteration (AlternateWithInflate).
void BM_AlternateStored(benchmark::State& state) {
  const StoredInput& stored = RandomStored();
  if (!stored.error.empty()) {
    state.SkipWithError(stored.error.c_str());
    return;
  }
  const archive::ArchiveSource source = StoredSource(stored.archive);
  AlternateWithInflate(
      state, InputNamed("random"),
      [&] { return archive::TestArchiveFrom(source) == archive::kExtractOk; }, "test run failed");
}
#endif

// The archives other tools wrote: their packed data as the extraction engine decodes it.
void BM_DecodeFixture(benchmark::State& state, const char* archive_name) {
  const std::filesystem::path path = fixture_files::Rar15(archive_name);
  Bytes bytes;
  if (!fixture_files::Read(path, bytes)) {
    state.SkipWithError(fixture_files::MissingMessage(path).c_str());
    return;
  }
  const auto archive = decode_test::ParseFixtureArchive(bytes);
  if (archive.entries.empty()) {
    state.SkipWithError(("no entry in " + path.string()).c_str());
    return;
  }
  const auto& e = archive.entries[0];
  decode::DecoderWork& work = Work();
  DecodeIoState io{&e.packed, 0, nullptr, 0};
  for (auto _ : state) {
    io.pos = 0;
    work.BytesRemaining = static_cast<int32_t>(e.unpacked_size);
    if (decode::DecodeEntry(work, &DecodeRead, &DecodeWrite, &io, 0) != 0) {
      state.SkipWithError("decode failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e.unpacked_size));
}

[[maybe_unused]] const bool kRegistered = [] {
  static const std::string kInputs[] = {"text", "audio", "random"};
  for (const std::string& name : kInputs) {
#if QUORVANE_HAVE_ZLIB
    benchmark::RegisterBenchmark(("Inflate/" + name).c_str(), [&name](benchmark::State& s) {
      BM_Inflate(s, name);
    })->Unit(benchmark::kMicrosecond);
#endif
    benchmark::RegisterBenchmark(("Decode/" + name).c_str(), [&name](benchmark::State& s) {
      BM_Decode(s, name);
    })->Unit(benchmark::kMicrosecond);
  }
#if QUORVANE_HAVE_ZLIB
  for (const std::string& name : kInputs) {
    benchmark::RegisterBenchmark(("Alternate/" + name).c_str(), [&name](benchmark::State& s) {
      BM_Alternate(s, name);
    })->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("Alternate/random_stored", BM_AlternateStored)
      ->Unit(benchmark::kMicrosecond);
#endif
  benchmark::RegisterBenchmark("Decode/readme", [](benchmark::State& s) {
    BM_DecodeFixture(s, "readme_154_normal.rar");
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Decode/audio_fixture", [](benchmark::State& s) {
    BM_DecodeFixture(s, "audio_dos_names_unpack15.rar");
  })->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
