/*
 * Reads an ELF file's header and its program and section header tables through pread, to learn
 * where the content the headers describe ends and whether a PT_INTERP segment names an
 * interpreter. Fields decodes integers in the file's byte order and class width. End saturates
 * offset plus size at UINT64_MAX, so an overflowing extent pushes the end to the maximum instead
 * of wrapping. The end is the largest of the header size, both tables' extents, the load and
 * interpreter segments, and the sections that occupy file bytes, clamped to INT64_MAX. A file
 * without the magic, a known class and a known byte order comes back with is_elf false.
 */
#include "platform/elf_image.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

constexpr std::array<uint8_t, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};
constexpr std::size_t kClassByte = 4;  // EI_CLASS
constexpr std::size_t kDataByte = 5;   // EI_DATA
constexpr uint8_t kClass32 = 1;
constexpr uint8_t kClass64 = 2;
constexpr uint8_t kLittleEndian = 1;
constexpr uint8_t kBigEndian = 2;
constexpr uint32_t kLoadSegment = 1;         // PT_LOAD
constexpr uint32_t kInterpreterSegment = 3;  // PT_INTERP
constexpr uint32_t kNoBitsSection = 8;       // SHT_NOBITS: takes no room in the file
constexpr std::size_t kHeaderBytes = 64;     // the larger of the two ELF header sizes
// Header tables beyond this many entries are not read (no real program has them).
constexpr uint32_t kMostEntries = 1u << 16;
constexpr std::size_t kLongestInterpreter = 4096;

// Retries after EINTR and keeps reading after short reads. Returns false on an error or on end of
// file before count bytes arrive.
bool ReadAt(int fd, int64_t offset, uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, buffer + got, count - got,
                              static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Numbers of either byte order and width.
struct Fields {
  bool big_endian = false;
  bool wide = false;  // 64-bit class

  // Bytes are taken most significant first. Example: bytes 01 02 with size 2 read as 0x0201
  // little-endian and as 0x0102 big-endian.
  uint64_t Read(const uint8_t* at, std::size_t size) const {
    uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const uint8_t byte = big_endian ? at[i] : at[size - 1 - i];
      value = (value << 8) | byte;
    }
    return value;
  }
  uint64_t Word(const uint8_t* at) const { return Read(at, wide ? 8 : 4); }  // address/offset
};

// Example: offset 0xFFFFFFFFFFFFFFF0 with size 0x20 would wrap, so the result is UINT64_MAX.
uint64_t End(uint64_t offset, uint64_t size) {
  return offset + size < offset ? UINT64_MAX : offset + size;
}

}  // namespace

ElfImage ReadElfImage(int fd, int64_t file_size) {
  ElfImage image;
  std::array<uint8_t, kHeaderBytes> header{};
  // Reads at most 64 bytes, never more than the file holds, and treats a negative size as 0.
  const std::size_t header_size = file_size < static_cast<int64_t>(kHeaderBytes)
                                      ? static_cast<std::size_t>(file_size < 0 ? 0 : file_size)
                                      : kHeaderBytes;
  // 52 is the size of a 32-bit ELF header, so anything shorter cannot be ELF.
  if (header_size < 52 || !ReadAt(fd, 0, header.data(), header_size)) return image;
  for (std::size_t i = 0; i < kElfMagic.size(); ++i) {
    if (header[i] != kElfMagic[i]) return image;
  }
  Fields f;
  if (header[kClassByte] != kClass32 && header[kClassByte] != kClass64) return image;
  if (header[kDataByte] != kLittleEndian && header[kDataByte] != kBigEndian) return image;
  f.wide = header[kClassByte] == kClass64;
  f.big_endian = header[kDataByte] == kBigEndian;
  // A 64-bit class needs the full 64-byte header before any field is read.
  if (f.wide && header_size < kHeaderBytes) return image;
  image.is_elf = true;

  // e_phoff, e_shoff, e_ehsize, e_phentsize, e_phnum, e_shentsize, e_shnum
  const std::size_t w = f.wide ? 8 : 4;
  // e_entry at offset 24 is one word wide. For a 32-bit file, e_phoff is therefore at 28, e_shoff
  // at 32 and sizes at 40. For a 64-bit file they are at 32, 40 and 52, with e_flags' four bytes
  // just before sizes.
  const uint64_t program_table = f.Word(&header[24 + w]);
  const uint64_t section_table = f.Word(&header[24 + 2 * w]);
  const std::size_t sizes = 24 + 3 * w + 4;
  const uint64_t header_length = f.Read(&header[sizes], 2);
  const uint64_t program_entry = f.Read(&header[sizes + 2], 2);
  const uint32_t programs = static_cast<uint32_t>(f.Read(&header[sizes + 4], 2));
  const uint64_t section_entry = f.Read(&header[sizes + 6], 2);
  const uint32_t sections = static_cast<uint32_t>(f.Read(&header[sizes + 8], 2));

  uint64_t end = header_length;
  // Both counts and entry sizes are 16-bit fields, so the product cannot overflow. A table counts
  // toward the end even when it lies past the file and is not read.
  if (programs > 0) end = std::max(end, End(program_table, program_entry * programs));
  if (sections > 0) end = std::max(end, End(section_table, section_entry * sections));

  const auto inside = [&](uint64_t offset, uint64_t size) {
    return End(offset, size) <= static_cast<uint64_t>(file_size);
  };
  const std::size_t program_fields = f.wide ? 56 : 32;
  // An entry must be at least as long as the fields read from it, and the whole table must lie
  // inside the file, before it is read.
  if (programs < kMostEntries && program_entry >= program_fields &&
      inside(program_table, program_entry * programs)) {
    std::vector<uint8_t> table(static_cast<std::size_t>(program_entry * programs));
    if (ReadAt(fd, static_cast<int64_t>(program_table), table.data(), table.size())) {
      for (uint32_t i = 0; i < programs; ++i) {
        const uint8_t* entry = table.data() + i * program_entry;
        const auto type = static_cast<uint32_t>(f.Read(entry, 4));
        // p_offset and p_filesz sit apart in the two classes.
        const uint64_t offset = f.wide ? f.Read(entry + 8, 8) : f.Read(entry + 4, 4);
        const uint64_t size = f.wide ? f.Read(entry + 32, 8) : f.Read(entry + 16, 4);
        // Only loadable and interpreter segments extend the end; other segment types are ignored.
        if (type == kLoadSegment || type == kInterpreterSegment)
          end = std::max(end, End(offset, size));
        if (type != kInterpreterSegment) continue;
        image.has_interpreter = true;
        // has_interpreter is set even when the path is empty, longer than 4096 bytes, or outside
        // the file, and then interpreter stays empty.
        if (size > 0 && size <= kLongestInterpreter && inside(offset, size)) {
          std::string path(static_cast<std::size_t>(size), '\0');
          if (ReadAt(fd, static_cast<int64_t>(offset), reinterpret_cast<uint8_t*>(path.data()),
                     path.size())) {
            // The path ends at its first NUL, or at the segment's end when it has none.
            path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
            image.interpreter = path;
          }
        }
      }
    }
  }
  const std::size_t section_fields = f.wide ? 64 : 40;
  if (sections < kMostEntries && section_entry >= section_fields &&
      inside(section_table, section_entry * sections)) {
    std::vector<uint8_t> table(static_cast<std::size_t>(section_entry * sections));
    if (ReadAt(fd, static_cast<int64_t>(section_table), table.data(), table.size())) {
      for (uint32_t i = 0; i < sections; ++i) {
        const uint8_t* entry = table.data() + i * section_entry;
        const auto type = static_cast<uint32_t>(f.Read(entry + 4, 4));
        const uint64_t offset = f.wide ? f.Read(entry + 24, 8) : f.Read(entry + 16, 4);
        const uint64_t size = f.wide ? f.Read(entry + 32, 8) : f.Read(entry + 20, 4);
        // Section type 0 and SHT_NOBITS sections occupy no bytes of the file and are skipped.
        if (type != kNoBitsSection && type != 0) end = std::max(end, End(offset, size));
      }
    }
  }
  // ElfImage::end is signed, so a saturated end is capped at INT64_MAX.
  image.end = end > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(end);
  return image;
}

}  // namespace platform
