/*
 * Builds complete stored archives in memory. WriteStoredArchive sizes the whole output first, then
 * fills it in place: the marker, a main header holding only its type and size, and for each entry
 * a file block followed by its data. The helpers EntryHost, EntryAttributes and StoredName give
 * each block its host byte, attributes and name, and RarHeaderChecksum closes each header.
 */
#include "tools/archive/rar_writer.h"

#include <cstring>

#include "archive/archive_format.h"
#include "archive/byte_order.h"
#include "archive/crc32.h"

namespace tools {

namespace {

// A finished CRC-32 is the complement of the running value that Crc32Update carries.
uint32_t Crc32Of(const uint8_t* bytes, uint32_t count) {
  return ~archive::Crc32Update(archive::kCrc32Start, bytes, static_cast<int32_t>(count));
}

}  // namespace

uint16_t RarHeaderChecksum(const uint8_t* header, uint32_t header_size) {
  // The CRC starts at offset 2 so the checksum's own two bytes are left out; for the 13-byte main
  // header it covers 11 bytes. Every other header byte must therefore be written before this is
  // called.
  return static_cast<uint16_t>(Crc32Of(header + 2, header_size - 2) & 0xFFFF);
}

std::string StoredName(const std::string& name, bool unix_entry) {
  std::string stored = name;
  // Only Unix entries are rewritten: "docs/a.txt" becomes "docs\a.txt". A DOS name is kept byte
  // for byte.
  if (unix_entry) {
    for (char& c : stored)
      if (c == '/') c = '\\';
  }
  return stored;
}

uint8_t EntryHost(bool unix_entry) {
  return unix_entry ? archive::kHostUnix : kRarHostMsDos;
}

uint32_t EntryAttributes(bool unix_entry, uint32_t mode) {
  return unix_entry ? archive::kUnixRegular | (mode & archive::kUnixPermissionBits)
                    : kRarAttrArchived;
}

std::vector<uint8_t> WriteStoredArchive(const std::vector<StoredEntry>& entries) {
  // The whole archive is sized first and filled in place.
  size_t total = archive::kMarkerSize + archive::kMainHeaderSize;
  for (const StoredEntry& entry : entries) {
    total += archive::kFileBlockFixedSize + entry.name.size() + entry.data.size();
  }
  // The buffer starts zeroed, so the main header's flags and its reserved bytes, which are never
  // stored, stay zero.
  std::vector<uint8_t> out(total, 0);
  uint8_t* p = out.data();
  std::memcpy(p, archive::kMarkerBlock.data(), archive::kMarkerBlock.size());
  p += archive::kMarkerSize;

  p[2] = kRarMainHeaderType;
  archive::StoreLe16(p + 5, archive::kMainHeaderSize);
  // The checksum goes in last, after the type and size it covers.
  archive::StoreLe16(p, RarHeaderChecksum(p, archive::kMainHeaderSize));
  p += archive::kMainHeaderSize;

  for (const StoredEntry& entry : entries) {
    auto name_size = static_cast<uint16_t>(entry.name.size());
    auto header_size = static_cast<uint16_t>(archive::kFileBlockFixedSize + name_size);
    auto data_size = static_cast<uint32_t>(entry.data.size());
    p[2] = archive::kFileBlockType;
    archive::StoreLe16(p + 3, archive::kBlockHasData);
    archive::StoreLe16(p + 5, header_size);
    archive::StoreLe32(p + 7, data_size);   // packed size
    archive::StoreLe32(p + 11, data_size);  // unpacked size
    p[15] = EntryHost(entry.unix_entry);
    archive::StoreLe32(p + 16, Crc32Of(entry.data.data(), data_size));
    archive::StoreLe32(p + 20, entry.stamp);
    p[24] = archive::kExtractVersion;
    p[25] = archive::kMethodStored;
    archive::StoreLe16(p + 26, name_size);
    archive::StoreLe32(p + 28, EntryAttributes(entry.unix_entry, entry.mode));
    // The swap is one character for one, so name_size also holds for the stored form.
    const std::string stored = StoredName(entry.name, entry.unix_entry);
    if (name_size != 0) std::memcpy(p + archive::kFileBlockFixedSize, stored.data(), name_size);
    // The name must be in place first, because the checksum covers it.
    archive::StoreLe16(p, RarHeaderChecksum(p, header_size));
    p += header_size;
    if (data_size != 0) std::memcpy(p, entry.data.data(), data_size);
    p += data_size;
  }
  return out;
}

}  // namespace tools
