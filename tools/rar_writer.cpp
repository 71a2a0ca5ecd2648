/*
 * Builds a RAR archive in memory whose entries are stored uncompressed. It starts with the marker
 * and a main header, then a file header followed by the raw data for each entry. Every header's
 * checksum is sealed only after all its fields and name are written, because the checksum covers
 * them.
 */
#include "tools/rar_writer.h"

#include "archive/byte_order.h"
#include "archive/crc32.h"

namespace tools {

namespace {

uint32_t Crc32Of(const uint8_t* bytes, uint32_t count) {
  // Standard CRC-32: the register starts at all ones and the result is inverted.
  return ~archive::Crc32Update(0xFFFFFFFFu, bytes, static_cast<int32_t>(count));
}

// Fills in the checksum of the header that starts at offset in out.
void SealHeader(std::vector<uint8_t>& out, size_t offset, uint16_t header_size) {
  archive::StoreLe16(out.data() + offset, RarHeaderChecksum(out.data() + offset, header_size));
}

}  // namespace

uint16_t RarHeaderChecksum(const uint8_t* header, uint32_t header_size) {
  // The first two header bytes hold the checksum itself, so the CRC runs from byte 2 over
  // header_size - 2 bytes, and only its low 16 bits are kept.
  return static_cast<uint16_t>(Crc32Of(header + 2, header_size - 2) & 0xFFFF);
}

std::vector<uint8_t> WriteStoredArchive(const std::vector<StoredEntry>& entries) {
  std::vector<uint8_t> out(std::begin(kRarMarker), std::end(kRarMarker));

  size_t main = out.size();
  out.resize(main + kRarMainHeaderSize, 0);
  out[main + 2] = kRarMainHeaderType;
  archive::StoreLe16(out.data() + main + 5, kRarMainHeaderSize);
  SealHeader(out, main, kRarMainHeaderSize);

  for (const StoredEntry& entry : entries) {
    auto name_size = static_cast<uint16_t>(entry.name.size());
    // The header grows with the name. A 5-byte name such as "A.TXT" gives kRarFileBlockFixedSize +
    // 5, and the name is copied right after the fixed fields.
    auto header_size = static_cast<uint16_t>(kRarFileBlockFixedSize + name_size);
    auto data_size = static_cast<uint32_t>(entry.data.size());
    size_t block = out.size();
    out.resize(block + header_size, 0);
    uint8_t* h = out.data() + block;
    h[2] = kRarFileBlockType;
    archive::StoreLe16(h + 3, kRarLongBlock);
    archive::StoreLe16(h + 5, header_size);
    // Since nothing is compressed, the packed and unpacked sizes are the same value.
    archive::StoreLe32(h + 7, data_size);   // packed size
    archive::StoreLe32(h + 11, data_size);  // unpacked size
    h[15] = kRarHostMsDos;
    archive::StoreLe32(h + 16, Crc32Of(entry.data.data(), data_size));
    archive::StoreLe32(h + 20, entry.stamp);
    h[24] = kRarVersion15;
    h[25] = kRarMethodStored;
    archive::StoreLe16(h + 26, name_size);
    archive::StoreLe32(h + 28, kRarAttrArchived);
    std::copy(entry.name.begin(), entry.name.end(), h + kRarFileBlockFixedSize);
    SealHeader(out, block, header_size);
    // The entry's bytes follow its header directly; the next header starts where they end.
    out.insert(out.end(), entry.data.begin(), entry.data.end());
  }
  return out;
}

}  // namespace tools
