#pragma once
// Test-only walk over the blocks of a RAR 1.5 inner archive, enough to reach the packed data of
// each file entry of the real fixtures. No checks beyond what the walk itself needs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fixture_files.h"

namespace decode_test {

struct FixtureEntry {
  std::string name;
  uint16_t flags = 0;
  uint32_t unpacked_size = 0;
  uint32_t file_crc = 0;
  uint8_t version = 0;
  uint8_t method = 0;
  std::vector<uint8_t> packed;
};

struct FixtureArchive {
  bool solid = false;
  std::vector<FixtureEntry> entries;
};

inline uint32_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8);
}
inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return Le16(b, at) | (Le16(b, at + 2) << 16);
}

// Marker (7 bytes), main header (flags at +3, size at +5), then blocks; file blocks (type 0x74)
// carry packed size +7, unpacked size +11, CRC +16, version +24, method +25, name size +26,
// name at +32 and the data area at the header size.
inline FixtureArchive ParseFixtureArchive(const std::vector<uint8_t>& b) {
  constexpr size_t kMarkerSize = 7;
  constexpr size_t kFileHeaderFixed = 32;
  FixtureArchive archive;
  if (b.size() < kMarkerSize + 13) return archive;
  archive.solid = (Le16(b, kMarkerSize + 3) & 0x0008) != 0;
  size_t pos = kMarkerSize + Le16(b, kMarkerSize + 5);
  while (pos + 7 <= b.size()) {
    const uint32_t type = b[pos + 2];
    const uint32_t flags = Le16(b, pos + 3);
    const uint32_t header_size = Le16(b, pos + 5);
    uint32_t packed_size = 0;
    if ((flags & 0x8000) != 0 && pos + 11 <= b.size()) packed_size = Le32(b, pos + 7);
    if (type == 0x74 && pos + kFileHeaderFixed <= b.size()) {
      FixtureEntry e;
      e.flags = static_cast<uint16_t>(flags);
      e.unpacked_size = Le32(b, pos + 11);
      e.file_crc = Le32(b, pos + 16);
      e.version = b[pos + 24];
      e.method = b[pos + 25];
      const uint32_t name_size = Le16(b, pos + 26);
      e.name.assign(b.begin() + pos + kFileHeaderFixed,
                    b.begin() + pos + kFileHeaderFixed + name_size);
      const size_t data = pos + header_size;
      e.packed.assign(b.begin() + data, b.begin() + std::min(b.size(), data + packed_size));
      archive.entries.push_back(std::move(e));
    }
    if (header_size < 7) break;
    pos += header_size + packed_size;
  }
  return archive;
}

// For tests: the archive of the real fixtures named name; a missing one ends the test with a
// message that names it (fixture_files::Require).
inline FixtureArchive LoadFixtureArchive(std::string_view name) {
  return ParseFixtureArchive(fixture_files::Require(fixture_files::Rar15(name)));
}

inline uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

}  // namespace decode_test
