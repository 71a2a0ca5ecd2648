// Inner archives written by qpack: byte layout, header checksums, and other tools reading them.

#include "tools/archive/rar_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "archive/archive_format.h"
#include "archive/byte_order.h"
#include "archive/extract_engine.h"
#include "shell_quote.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// Copies each character of the text into a byte vector; a string built with an explicit length, as
// DATA.BIN's is, keeps its zero byte.
std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The three entries are a CRLF-ended text, an empty file with zero packed and unpacked size, and
// binary data holding a zero byte and 0xFF. Their stamps differ by one, so each file block's stamp
// can be told apart.
const std::vector<StoredEntry> kEntries = {
    {"README.TXT", Bytes("Hello, reader.\r\n"), 0x222F6000},  // 1997-01-15 12:00:00
    {"EMPTY.DAT", {}, 0x222F6001},
    {"DATA.BIN", Bytes(std::string("\x00\x01\xFF\x52\x61\x72\x21", 7)), 0x222F6002},
};

// Creates a fresh directory from the mkdtemp pattern when constructed, and removes it with
// everything in it when destroyed.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qv_rar_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// Runs the command through the shell and returns all of its standard output, read in 512-byte
// chunks until fread returns 0. If popen fails, it returns empty text.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(WriteStoredArchive, LayoutOfMarkerMainHeaderAndFileBlocks) {
  std::vector<uint8_t> a = WriteStoredArchive({kEntries[0]});
  // The archive is the 7-byte marker, the 13-byte main header, and a 32-byte fixed file header
  // plus the 10-byte name "README.TXT". Then come the 16 stored bytes of "Hello, reader.\r\n", for
  // 78 bytes in all.
  ASSERT_EQ(a.size(), 7u + 13u + 32u + 10u + 16u);
  EXPECT_TRUE(std::equal(archive::kMarkerBlock.begin(), archive::kMarkerBlock.end(), a.begin()));
  // The main header starts at offset 7 with its two checksum bytes, its type byte at 7+2 and its
  // little-endian size at 7+5.
  EXPECT_EQ(a[7 + 2], 0x73);
  EXPECT_EQ(archive::LoadLe16(&a[7 + 5]), 13);
  // The file block starts right after the main header, at 7 + 13 = 20.
  archive::FileBlockHeader h = archive::ParseFileBlockHeader(&a[20]);
  EXPECT_EQ(h.block_type, 0x74);
  EXPECT_EQ(h.flags, 0x8000);
  // 42 is the 32 fixed bytes plus the 10-byte name.
  EXPECT_EQ(h.header_size, 42);
  EXPECT_EQ(h.packed_size, 16u);
  EXPECT_EQ(h.unpacked_size, 16u);
  EXPECT_EQ(h.version, 15);
  EXPECT_EQ(h.method, 0x30);
  EXPECT_EQ(h.stamp, 0x222F6000u);
  EXPECT_EQ(h.file_crc, 0x64A56A92u) << std::hex << h.file_crc;
  // Header checksums: low 16 bits of the CRC-32 from the type byte to the header's end.
  EXPECT_EQ(archive::LoadLe16(&a[7]), RarHeaderChecksum(&a[7], 13));
  EXPECT_EQ(h.header_crc, RarHeaderChecksum(&a[20], 42));
  // The checksum of the empty main header that 1.5 archivers write, a known value.
  EXPECT_EQ(archive::LoadLe16(&a[7]), 0x90CF);
  // Writing the same entries twice must give identical bytes.
  EXPECT_EQ(WriteStoredArchive(kEntries), WriteStoredArchive(kEntries)) << "deterministic";
}

TEST(WriteStoredArchive, TheExtractionEngineUnpacksEveryEntry) {
  TempDir dir;
  fs::path archive_path = dir.path / "T.RAR";
  std::vector<uint8_t> a = WriteStoredArchive(kEntries);
  std::ofstream(archive_path, std::ios::binary)
      .write(reinterpret_cast<char*>(a.data()), static_cast<std::streamsize>(a.size()));
  // A return of 0 from TestArchive and ExtractArchive is taken as success. The destination needs
  // its trailing slash.
  EXPECT_EQ(archive::TestArchive(os::ShortString(archive_path.string())), 0);
  ASSERT_EQ(archive::ExtractArchive('E', os::ShortString(archive_path.string()), "*.*",
                                    os::ShortString(dir.path.string() + "/")),
            0);
  // Each file must match exactly, and EMPTY.DAT must come out empty.
  for (const StoredEntry& e : kEntries) {
    std::ifstream in(dir.path / e.name, std::ios::binary);
    std::string content(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(std::vector<uint8_t>(content.begin(), content.end()), e.data) << e.name;
  }
}

// Debian's unar and lsar, run as black boxes, read what qpack writes and find no checksum error.
TEST(WriteStoredArchive, OtherArchiveToolsReadIt) {
  // Only the path of unar is looked for in the output of command -v.
  if (RunCommand("command -v lsar; command -v unar").find("/unar") == std::string::npos) {
    GTEST_SKIP() << "lsar/unar are not installed";
  }
  TempDir dir;
  fs::path archive_path = dir.path / "t.rar";
  std::vector<uint8_t> a = WriteStoredArchive(kEntries);
  std::ofstream(archive_path, std::ios::binary)
      .write(reinterpret_cast<char*>(a.data()), static_cast<std::streamsize>(a.size()));
  std::string listing =
      RunCommand("lsar -t " + shell_quote::Quoted(archive_path.string()) + " 2>&1");
  for (const StoredEntry& e : kEntries)
    EXPECT_NE(listing.find(e.name), std::string::npos);
  EXPECT_NE(listing.find("OK"), std::string::npos) << listing;
  EXPECT_NE(listing.find("3 passed, 0 failed"), std::string::npos) << listing;
  // "rror" matches both "Error" and "error".
  EXPECT_EQ(listing.find("rror"), std::string::npos) << listing;

  // The archive is extracted into out/ inside the temporary directory, and the loop below expects
  // each entry directly under out/.
  std::string extracted = RunCommand("cd " + shell_quote::Quoted(dir.path.string()) +
                                     " && unar -q -f -D -o out t.rar 2>&1");
  for (const StoredEntry& e : kEntries) {
    std::ifstream in(dir.path / "out" / e.name, std::ios::binary);
    // The test stops at the first missing file and prints unar's output.
    ASSERT_TRUE(in) << e.name << "\n" << extracted;
    std::string content(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(std::vector<uint8_t>(content.begin(), content.end()), e.data) << e.name;
  }
}

}  // namespace
}  // namespace tools
