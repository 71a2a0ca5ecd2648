#pragma once
// Writes inner archives: RAR archives in the block layout of the 1.5 format (marker block, main
// header, one file block per entry) whose entries are all stored (method "0", version 15). The
// installer's extraction engine reads them, and so does any other tool that reads the format,
// because every header carries its proper checksum: the low 16 bits of the CRC-32 of the header
// from its type byte to its end.
//
//   main header   crc16 | type 0x73 | flags 0 | size 13 | 6 reserved zero bytes
//   file block    crc16 | type 0x74 | flags 0x8000 | size 32 + name | packed | unpacked |
//                 host 0 (MS-DOS) | file crc32 | DosStamp | version 15 | method 0x30 |
//                 name size | attributes 0x20 | name | data (packed = unpacked bytes)

#include <cstdint>
#include <string>
#include <vector>

#include "os/file_services.h"

namespace tools {

// The marker, the block types and sizes, the long-block flag, the version and the stored
// method are the reader's own (archive/archive_format.h); these the reader does not need.
inline constexpr uint8_t kRarMainHeaderType = 0x73;
inline constexpr uint8_t kRarHostMsDos = 0;
inline constexpr uint32_t kRarAttrArchived = 0x20;

// One entry to store. The name is written as given (the installer keeps only its last
// component); data is the entry's whole content.
struct StoredEntry {
  std::string name;
  std::vector<uint8_t> data;
  os::DosStamp stamp = 0;
};

// The complete archive for entries, in their order. The same entries give the same bytes.
// REQUIRES: every name is 1 to 65535 bytes and every data part below 4 GiB.
std::vector<uint8_t> WriteStoredArchive(const std::vector<StoredEntry>& entries);

// The header checksum of the format: the low 16 bits of the CRC-32 of the header bytes from
// the type byte (offset 2) to the header's end.
uint16_t RarHeaderChecksum(const uint8_t* header, uint32_t header_size);

}  // namespace tools
