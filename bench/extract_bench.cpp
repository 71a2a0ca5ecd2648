// The extraction engine around the decoder: what one run costs per entry and per byte, from the
// archive file on disk to the checked (and, for ExtractArchive, written) output. Many small stored
// entries show the engine's own work per entry (headers, decisions, output files); the real
// compressed fixture shows the decoder's callbacks. Reported as entries or output bytes per second.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/extract_engine.h"
#include "tests/fixture_files.h"
#include "tools/archive/rar_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSmallEntries = 500;
constexpr std::size_t kSmallEntrySize = 1024;

// A scratch directory with the archive and an output folder; short enough for the engine's
// 80-character names.
struct BenchDir {
  fs::path root;
  fs::path archive;
  fs::path out;
  BenchDir() {
    std::string pattern = (fs::temp_directory_path() / "qv_xb_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) root = pattern;
    archive = root / "a.rar";
    out = root / "out";
    fs::create_directory(out);
  }
  ~BenchDir() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  bool Write(const std::vector<uint8_t>& bytes) const {
    std::ofstream file(archive, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
  }
  os::ShortString ArchiveName() const { return os::ShortString(archive.string()); }
  os::ShortString Destination() const { return os::ShortString(out.string() + "/"); }
};

std::vector<uint8_t> SmallEntriesArchive() {
  std::vector<tools::StoredEntry> entries;
  for (int i = 0; i < kSmallEntries; ++i) {
    tools::StoredEntry entry;
    entry.name = "DIR\\F" + std::to_string(i) + ".TXT";
    entry.data.assign(kSmallEntrySize, static_cast<uint8_t>('a' + i % 26));
    entries.push_back(std::move(entry));
  }
  return tools::WriteStoredArchive(entries);
}

void TestSmallEntries(benchmark::State& state) {
  BenchDir dir;
  if (!dir.Write(SmallEntriesArchive())) return state.SkipWithError("cannot write the archive");
  for (auto _ : state) {
    if (archive::TestArchive(dir.ArchiveName()) != archive::kExtractOk)
      return state.SkipWithError("result");
  }
  state.SetItemsProcessed(state.iterations() * kSmallEntries);
}
BENCHMARK(TestSmallEntries);

void ExtractSmallEntries(benchmark::State& state) {
  BenchDir dir;
  if (!dir.Write(SmallEntriesArchive())) return state.SkipWithError("cannot write the archive");
  for (auto _ : state) {
    if (archive::ExtractArchive(archive::kCommandExtract, dir.ArchiveName(), archive::kSelectAll,
                                dir.Destination()) != archive::kExtractOk)
      return state.SkipWithError("result");
  }
  state.SetItemsProcessed(state.iterations() * kSmallEntries);
}
BENCHMARK(ExtractSmallEntries);

// Every entry left out by the mask: the cost of passing entries over.
void PassOverSmallEntries(benchmark::State& state) {
  BenchDir dir;
  if (!dir.Write(SmallEntriesArchive())) return state.SkipWithError("cannot write the archive");
  for (auto _ : state) {
    if (archive::ExtractArchive(archive::kCommandExtract, dir.ArchiveName(), "*.NONE",
                                dir.Destination()) != archive::kExtractOk)
      return state.SkipWithError("result");
  }
  state.SetItemsProcessed(state.iterations() * kSmallEntries);
}
BENCHMARK(PassOverSmallEntries);

void TestCompressedFixture(benchmark::State& state) {
  const fs::path path = fixture_files::Rar15("audio_dos_names_unpack15.rar");
  std::vector<uint8_t> bytes;
  if (!fixture_files::Read(path, bytes))
    return state.SkipWithError(fixture_files::MissingMessage(path).c_str());
  BenchDir dir;
  if (!dir.Write(bytes)) return state.SkipWithError("cannot write the archive");
  for (auto _ : state) {
    if (archive::TestArchive(dir.ArchiveName()) != archive::kExtractOk)
      return state.SkipWithError("result");
  }
}
BENCHMARK(TestCompressedFixture);

}  // namespace
