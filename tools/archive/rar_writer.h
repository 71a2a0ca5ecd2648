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
//
// A Unix entry has host 3 instead, its name is a relative path in UTF-8 with the format's own
// separator "\" between its parts (other readers take a "/" there for a character of the name),
// and its attributes are the Unix mode of a regular file.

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

// One entry to store. The name is written as given (the installer keeps only the last
// component of a DOS entry's name, and the whole path of a Unix entry); data is the entry's
// whole content.
struct StoredEntry {
  std::string name;
  std::vector<uint8_t> data;
  os::DosStamp stamp = 0;
  bool unix_entry = false;  // made on a Unix host: name is a path, mode its permission bits
  uint32_t mode = 0;        // rwx for user, group and other (0777 at most)
};

// The host byte and attributes of an entry: MS-DOS and "archived", or Unix and the mode of a
// regular file with the permission bits of mode (set-user-ID, set-group-ID and sticky never).
uint8_t EntryHost(bool unix_entry);
// The name as stored: a Unix entry's path ("/" between its parts) with "\" between them.
std::string StoredName(const std::string& name, bool unix_entry);
uint32_t EntryAttributes(bool unix_entry, uint32_t mode);

// The complete archive for entries, in their order. The same entries give the same bytes.
// REQUIRES: every name is 1 to 65535 bytes and every data part below 4 GiB.
std::vector<uint8_t> WriteStoredArchive(const std::vector<StoredEntry>& entries);

// The header checksum of the format: the low 16 bits of the CRC-32 of the header bytes from
// the type byte (offset 2) to the header's end.
uint16_t RarHeaderChecksum(const uint8_t* header, uint32_t header_size);

}  // namespace tools
