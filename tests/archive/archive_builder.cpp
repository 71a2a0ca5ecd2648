/*
 * Test archives assembled byte by byte, the header checksums the format uses, and a throwaway
 * directory in which extractions are run and inspected. BuildArchive writes the marker and the
 * main header, then each TestBlock's 32-byte fixed header, name, extra bytes and data, with every
 * size, CRC and checksum worked out from what was written unless the block overrides it. After
 * changing bytes by hand, RestampHeader makes a header's checksum match again. Scratch makes a
 * fresh directory, Extract runs the engine into its out/, and Written and Outside report the files
 * that appeared.
 */
#include "archive_builder.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "archive/byte_order.h"
#include "archive/crc32.h"
#include "archive/extract_engine.h"
#include "tests/fixture_files.h"

namespace archive_test {

namespace fs = std::filesystem;

namespace {

// Little-endian, low byte first: 0x1234 becomes 34 12; Put32 does the same over four bytes.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// The register is complemented at the end, which gives the file CRC stored in headers and checked
// against data.
uint32_t Crc32Of(const Bytes& bytes) {
  return ~archive::Crc32Update(archive::kCrc32Start, bytes.data(),
                               static_cast<int32_t>(bytes.size()));
}

// The first two bytes are skipped because they hold the checksum itself. The sum covers
// header_start + 2 up to header_end, and the stored value is the low 16 bits of the complemented
// register.
uint16_t HeaderChecksumOf(const Bytes& bytes, size_t header_start, size_t header_end) {
  const uint32_t reg = archive::Crc32Update(archive::kCrc32Start, bytes.data() + header_start + 2,
                                            static_cast<int32_t>(header_end - header_start - 2));
  return static_cast<uint16_t>(~reg & 0xFFFF);
}

void RestampHeader(Bytes& bytes, size_t header_start, size_t header_size) {
  archive::StoreLe16(bytes.data() + header_start,
                     HeaderChecksumOf(bytes, header_start, header_start + header_size));
}

Bytes ToBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

TestBlock Stored(const std::string& name, const std::string& text) {
  TestBlock block;
  block.name = name;
  block.data = ToBytes(text);
  return block;
}

Bytes BuildArchive(const std::vector<TestBlock>& blocks, uint16_t main_flags,
                   uint16_t main_header_size) {
  Bytes out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  const size_t main_start = out.size();
  // Zero for now; RestampHeader fills it in once the whole header, padding included, is in place.
  Put16(out, 0);  // the checksum, once the header is complete
  out.push_back(0x73);
  Put16(out, main_flags);
  Put16(out, main_header_size);
  // Six zero bytes bring the main header to 13 bytes. A main_header_size below 13 changes only the
  // size field, never the bytes written.
  out.insert(out.end(), 6, 0);
  if (main_header_size > 13) out.insert(out.end(), main_header_size - 13, 0);
  RestampHeader(out, main_start, out.size() - main_start);
  for (const TestBlock& b : blocks) {
    const size_t start = out.size();
    // Overrides are used whenever they are zero or more, so a test can give a size that disagrees
    // with the bytes that follow.
    auto name_size = static_cast<uint32_t>(b.name_size >= 0 ? b.name_size : b.name.size());
    auto header_size = static_cast<uint32_t>(
        b.header_size >= 0 ? b.header_size : 32 + b.name.size() + b.extra_header.size());
    Put16(out, 0);
    out.push_back(b.type);
    Put16(out, b.flags);
    Put16(out, header_size);
    Put32(out, static_cast<uint32_t>(b.packed_size >= 0 ? b.packed_size : b.data.size()));
    Put32(out, static_cast<uint32_t>(b.unpacked_size >= 0 ? b.unpacked_size : b.data.size()));
    out.push_back(b.host);
    Put32(out, static_cast<uint32_t>(b.crc >= 0 ? b.crc : Crc32Of(b.data)));
    Put32(out, b.stamp);
    out.push_back(b.version);
    out.push_back(b.method);
    Put16(out, name_size);
    Put32(out, b.attributes);
    out.insert(out.end(), b.name.begin(), b.name.end());
    out.insert(out.end(), b.extra_header.begin(), b.extra_header.end());
    if (b.header_crc >= 0) {
      archive::StoreLe16(out.data() + start, static_cast<uint16_t>(b.header_crc));
    } else {
      // The checksum covers the bytes actually written, not header_size, so a false header_size
      // leaves it unchanged.
      RestampHeader(out, start, out.size() - start);
    }
    out.insert(out.end(), b.data.begin(), b.data.end());
  }
  return out;
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty vector.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

fs::path FixturePath(const std::string& name) {
  return fixture_files::Rar15(name);
}

Bytes FixtureBytes(const std::string& name) {
  return fixture_files::Require(FixturePath(name));
}

Scratch::Scratch() {
  std::string pattern = (fs::temp_directory_path() / "qv_archive_XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  fs::create_directory(out());
}

Scratch::~Scratch() {
  std::error_code ignored;
  // Errors are ignored so that the destructor cannot throw when cleanup fails.
  fs::remove_all(root_, ignored);
}

int32_t Scratch::Extract(const Bytes& archive_bytes, const std::string& mask) {
  WriteBytes(archive(), archive_bytes);
  return archive::ExtractArchive(archive::kCommandExtract, archive_test::Name(archive()),
                                 archive_test::Name(mask), archive_test::Name(destination()));
}

std::vector<std::string> Scratch::Written() const {
  std::vector<std::string> names;
  // Recursive, so nested entries come back as relative paths such as DOCS/README.TXT, and
  // directories are listed too. Sorting makes comparisons independent of directory order.
  for (const auto& entry : fs::recursive_directory_iterator(out())) {
    names.push_back(fs::relative(entry.path(), out()).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Scratch::Outside() const {
  std::vector<std::string> names;
  // Only the top level of root is read; anything there apart from out/ and archive.rar was written
  // outside the destination.
  for (const auto& entry : fs::directory_iterator(root_)) {
    if (entry.path() == out() || entry.path() == archive()) continue;
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace archive_test
