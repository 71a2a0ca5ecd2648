#pragma once
// Writes inner archives whose entries are compressed: the block layout of
// tools/archive/rar_writer.h (marker, main header, one file block per entry, every header with its
// checksum), each entry packed with the version-15 method at a level, or stored when packing does
// not make it smaller.
//
//   file block    crc16 | type 0x74 | flags 0x8000 (+0x0010 in a solid stream after its first
//                 packed entry) | size 32 + name | packed | unpacked | host 0 | file crc32 |
//                 DosStamp | version 15 | method ("0" stored, "2" fast, "3" normal, "5" best) |
//                 name size | attributes 0x20 | name | data
//               (a Unix entry: host 3, a relative UTF-8 path with "\" between its parts, and the
//               Unix mode of a regular file as its attributes; see rar_writer.h)
//
// Solid archives (main header flag 0x0008) carry one compressed stream through all their
// entries: each packed entry continues the window and adaptive state of the packed entry before
// it. The installer's engine copies stored entries aside, outside the stream, but other readers
// (unar) do not follow a stream across a stored or an empty entry, nor start one behind two or
// more empty entries; so in a solid archive every entry is packed, even one that packing does
// not make smaller, and empty entries are written last, stored, behind the stream.
//
// Sources are read in pieces and the archive is written as it is made, so memory stays flat
// however large the files are.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "encode/encoder.h"
#include "os/file_services.h"

namespace tools {

// One entry: its name in the archive, and where its bytes come from: the host file path, or
// bytes when path is empty.
struct PackSource {
  std::string name;
  std::string path;
  std::vector<uint8_t> bytes;
  os::DosStamp stamp = 0;
  bool unix_entry = false;  // made on a Unix host: name is a relative path, mode its bits
  uint32_t mode = 0;        // rwx for user, group and other (0777 at most)
};

// Why name cannot be the name of an entry (a Unix entry's when unix_entry), or "" when it can:
// a DOS entry's last component must be one the installer writes, a Unix entry's every part
// (archive/entry_decision.h), and no name may hold a control byte.
std::string EntryNameFault(const std::string& name, bool unix_entry);

struct PackOptions {
  encode::Level level = encode::Level::kNormal;
  bool solid = false;
  // Told the bytes read so far of the whole archive, now and then (may be empty).
  std::function<void(uint64_t)> progress;
};

// What happened to one entry.
struct PackedEntry {
  std::string name;
  uint64_t unpacked = 0;
  uint64_t packed = 0;
  uint8_t method = 0;
};

// The largest entry: the decoder counts the bytes still to produce in a signed 32-bit number.
inline constexpr uint64_t kLargestPackedEntry = 0x7FFFFFFF;

// The archive into out (appended). Returns false with a message when a source cannot be read or
// is too large.
bool PackArchiveToMemory(const std::vector<PackSource>& sources, const PackOptions& options,
                         std::vector<uint8_t>& out, std::vector<PackedEntry>& entries,
                         std::string& error);

// An output of the caller's: a package archive being written, which holds the inner archives of
// its groups one behind the other. Every function gets context. mark returns the current size
// and keeps it as a place to come back to: patch (bytes already written, from a mark on) and
// truncate (back to a mark) are given only such marks, and marks nest: a patch at a mark ends
// that mark and every later one.
struct PackOutput {
  void* context = nullptr;
  bool (*append)(void* context, const uint8_t* data, size_t count) = nullptr;
  uint64_t (*size)(void* context) = nullptr;
  uint64_t (*mark)(void* context) = nullptr;
  bool (*patch)(void* context, uint64_t mark, const uint8_t* data, size_t count) = nullptr;
  bool (*truncate)(void* context, uint64_t mark) = nullptr;
};

// A PackOutput that appends to bytes, which must outlive it.
PackOutput MemoryPackOutput(std::vector<uint8_t>& bytes);

// The archive appended to out.
bool PackArchiveTo(const std::vector<PackSource>& sources, const PackOptions& options,
                   const PackOutput& out, std::vector<PackedEntry>& entries, std::string& error);

// The pieces of an archive that is not solid, for a caller that packs its entries apart (on
// several threads) and puts them together in order: the marker and main header, then each
// entry's file block. Each entry is packed afresh, so the pieces put together are byte for byte
// what PackArchiveTo writes for the same sources. work is the encoder's, reused from one call to
// the next (one per thread). PackEntryTo appends to a caller's output, PackEntryToMemory to out.
std::vector<uint8_t> ArchiveStartBytes(bool solid);
bool PackEntryToMemory(const PackSource& source, const PackOptions& options,
                       encode::EncoderWork& work, std::vector<uint8_t>& out, PackedEntry& entry,
                       std::string& error);
bool PackEntryTo(const PackSource& source, const PackOptions& options, encode::EncoderWork& work,
                 const PackOutput& out, PackedEntry& entry, std::string& error);

// The archive into a host file, written through a temporary file beside it and renamed over
// path when complete.
bool PackArchiveToFile(const std::vector<PackSource>& sources, const PackOptions& options,
                       const std::string& path, std::vector<PackedEntry>& entries,
                       std::string& error);

// The level called name ("store", "fast", "normal", "best"); false for another word.
bool LevelFromName(const std::string& name, encode::Level& level);
const char* LevelName(encode::Level level);

// The percentage packed / unpacked as text, "100%" for an empty entry ("48%", "100%").
std::string RatioText(uint64_t packed, uint64_t unpacked);

}  // namespace tools
