#pragma once
// Test helpers for the archive subsystem: inner archives assembled field by field (so that a
// test can break exactly one field of an otherwise valid archive), and a scratch directory that
// tells what was written inside and outside the destination.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "os/short_string.h"

namespace archive_test {

using Bytes = std::vector<uint8_t>;

// One block of a test archive. Defaults describe a stored version-15 file entry whose sizes and
// CRC follow from data; any field can be set to break it.
struct TestBlock {
  std::string name;
  Bytes data;  // the data area (packed bytes)
  uint8_t type = 0x74;
  uint16_t flags = 0x8000;
  uint32_t stamp = 0x5C993C76;
  uint8_t version = 15;
  uint8_t method = 0x30;
  uint32_t attributes = 0x20;
  uint8_t host = 0;            // host system: 0 MS-DOS, 3 Unix (attributes then the mode)
  int64_t header_size = -1;    // -1: 32 + name size
  int64_t packed_size = -1;    // -1: data size
  int64_t unpacked_size = -1;  // -1: data size
  int64_t crc = -1;            // -1: CRC-32 of data
  int64_t name_size = -1;      // -1: name size
  Bytes extra_header;          // bytes between the name and the header end
  int64_t header_crc = -1;     // -1: the checksum of the header bytes as written
};

// A host path as the engine takes names.
inline os::ShortString Name(const std::filesystem::path& path) {
  return os::ShortString(std::string_view(path.native()));
}
inline os::ShortString Name(const std::string& text) {
  return os::ShortString(std::string_view(text));
}

// Marker, a 13-byte main header with main_flags and then the blocks. Every header carries the
// format's checksum (HeaderChecksumOf) over the bytes written for it, from its type byte to the
// end of its name and extra_header (so a header_size set apart from them leaves it as it was);
// a block's header_crc puts another value there.
Bytes BuildArchive(const std::vector<TestBlock>& blocks, uint16_t main_flags = 0,
                   uint16_t main_header_size = 13);

// A stored entry of name holding text.
TestBlock Stored(const std::string& name, const std::string& text);

uint32_t Crc32Of(const Bytes& bytes);
// The header checksum of the format over header[2, end): the low 16 bits of the CRC-32.
uint16_t HeaderChecksumOf(const Bytes& bytes, size_t header_start, size_t header_end);
// Writes into a test archive whose bytes were changed the checksum that the header of the block
// at header_start now needs over header_size bytes.
void RestampHeader(Bytes& bytes, size_t header_start, size_t header_size);
Bytes ToBytes(const std::string& text);

Bytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
// A file of the rar15 fixtures; a missing one ends the test with a message that names it.
Bytes FixtureBytes(const std::string& name);
std::filesystem::path FixturePath(const std::string& name);

// A fresh directory under the system's temporary directory, removed when it goes. It holds the
// archive (archive.rar) and the destination (out/); everything else in it was written outside
// the destination.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path out() const { return root_ / "out"; }
  std::filesystem::path archive() const { return root_ / "archive.rar"; }
  // The destination handed to the engine: out/ with its separator.
  std::string destination() const { return out().string() + "/"; }
  // Writes bytes as archive.rar and runs ExtractArchive into out/ with mask; returns the result.
  int32_t Extract(const Bytes& archive_bytes, const std::string& mask = "*.*");
  // Names of the files in out/ (sorted), and of everything in root besides archive.rar and out/.
  std::vector<std::string> Written() const;
  std::vector<std::string> Outside() const;

 private:
  std::filesystem::path root_;
};

}  // namespace archive_test
