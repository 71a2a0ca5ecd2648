// Writes seeds for decoder_fuzz from inner archives: one file per compressed entry, laid out as
// the fuzz target reads its input (4 bytes unpacked size, little-endian; 1 option byte; then the
// entry's packed data). Usage: make_decoder_seeds OUTDIR ARCHIVE...
// `./dev fuzz` hands it the real archives kept under tests/fixtures/rar15; the seeds are made
// afresh before each fuzzing session.

#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/block_walk.h"
#include "os/file_services.h"

namespace {

constexpr uint8_t kNoOptions = 0;

bool WriteSeed(const std::string& path, const archive::FileBlockHeader& h,
               const std::vector<uint8_t>& packed) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const uint8_t header[5] = {static_cast<uint8_t>(h.unpacked_size),
                             static_cast<uint8_t>(h.unpacked_size >> 8),
                             static_cast<uint8_t>(h.unpacked_size >> 16),
                             static_cast<uint8_t>(h.unpacked_size >> 24), kNoOptions};
  bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header &&
            std::fwrite(packed.data(), 1, packed.size(), out) == packed.size();
  return std::fclose(out) == 0 && ok;
}

// Returns the number of seeds written from one archive.
int SeedsFrom(const std::string& archive_path, const std::string& out_dir, int first_number) {
  archive::BlockWalk walk;
  archive::ArchiveReader& reader = walk.reader;
  reader.file = os::FileOpenRead(os::ShortString(archive_path), os::kOpenReadShared);
  if (reader.file < 0) return 0;
  reader.file_size = os::FileSize(reader.file);
  int written = 0;
  while (archive::NextFileBlock(walk)) {
    const archive::FileBlockHeader& h = reader.header;
    const bool compressed = h.method != archive::kMethodStored && h.version == 15;
    if (compressed && reader.next_block_pos <= reader.file_size) {
      std::vector<uint8_t> packed(h.packed_size);
      os::FileSeek(reader.file, static_cast<int32_t>(reader.next_block_pos - h.packed_size));
      int32_t n = os::FileRead(reader.file, packed.data(), static_cast<int32_t>(packed.size()));
      std::string path = out_dir + "/seed_" + std::to_string(first_number + written);
      if (n == static_cast<int32_t>(packed.size()) && WriteSeed(path, h, packed)) ++written;
    }
  }
  os::FileClose(reader.file);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: make_decoder_seeds OUTDIR ARCHIVE...\n", stderr);
    return 2;
  }
  int total = 0;
  for (int i = 2; i < argc; ++i)
    total += SeedsFrom(argv[i], argv[1], total);
  std::printf("make_decoder_seeds: %d seeds\n", total);
  return 0;
}
