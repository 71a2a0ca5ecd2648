// Solid archives that mix stored and compressed entries: what a stored entry does, and does not
// do, to the compressed stream around it.

#include <gtest/gtest.h>

#include <algorithm>

#include "archive/byte_order.h"
#include "archive/extract_engine.h"
#include "archive_builder.h"

namespace archive {
namespace {

using archive_test::BuildArchive;
using archive_test::Bytes;
using archive_test::ReadBytes;
using archive_test::Scratch;
using archive_test::Stored;
using archive_test::TestBlock;
using archive_test::ToBytes;
using Names = std::vector<std::string>;

// The compressed file blocks of a fixture, taken over field by field.
std::vector<TestBlock> CompressedBlocks(const std::string& fixture) {
  const Bytes bytes = archive_test::FixtureBytes(fixture);
  std::vector<TestBlock> blocks;
  size_t pos = kMarkerSize + LoadLe16(bytes.data() + kMarkerSize + 5);
  while (pos + kFileBlockFixedSize <= bytes.size()) {
    const FileBlockHeader h = ParseFileBlockHeader(bytes.data() + pos);
    TestBlock b;
    b.name.assign(bytes.begin() + pos + kFileBlockFixedSize,
                  bytes.begin() + pos + kFileBlockFixedSize + h.name_size);
    b.data.assign(bytes.begin() + pos + h.header_size,
                  bytes.begin() + pos + h.header_size + h.packed_size);
    b.unpacked_size = h.unpacked_size;
    b.crc = h.file_crc;
    b.method = h.method;
    b.stamp = h.stamp;
    blocks.push_back(b);
    pos += h.header_size + h.packed_size;
  }
  return blocks;
}

// A work block as the system may hand it out: holding whatever was there before.
decode::DecoderWork* PatternedWork() {
  auto* work = new decode::DecoderWork;
  std::fill_n(reinterpret_cast<uint8_t*>(work), sizeof *work, 0xA5);
  return work;
}

struct PatternedWorkScope {
  PatternedWorkScope() { Extraction().obtain_work = PatternedWork; }
  ~PatternedWorkScope() { Extraction().obtain_work = nullptr; }
};

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Regression: a stored entry at the head of a solid archive used to make the first compressed
// entry "continue" a stream that no entry had started, on whatever the work block held.
TEST(SolidStream, FirstCompressedEntryAfterStoredOnesStartsTheStream) {
  const std::vector<TestBlock> packed = CompressedBlocks("compressed.rar");
  ASSERT_EQ(packed.size(), 1u);
  PatternedWorkScope patterned;
  Scratch s;
  ASSERT_EQ(
      s.Extract(BuildArchive({Stored("FIRST.TXT", "stored first\n"), packed[0]}, kMainFlagSolid)),
      kExtractOk);
  EXPECT_EQ(s.Written(), (Names{"FIRST.TXT", "payload.txt"}));
  EXPECT_EQ(Text(ReadBytes(s.out() / "payload.txt")), "rar15 oracle payload\n");
}

// A stored entry between two entries of one solid stream leaves the history alone: the later
// entry still copies its matches from the earlier one's bytes.
TEST(SolidStream, StoredEntryInsideTheStreamLeavesTheHistoryAlone) {
  const std::vector<TestBlock> packed = CompressedBlocks("solid.rar");
  ASSERT_EQ(packed.size(), 2u);
  PatternedWorkScope patterned;
  Scratch s;
  const std::string middle(40000, 'm');  // more than the copy chunk
  ASSERT_EQ(
      s.Extract(BuildArchive({packed[0], Stored("MIDDLE.TXT", middle), packed[1]}, kMainFlagSolid)),
      kExtractOk);
  EXPECT_EQ(s.Written(), (Names{"MIDDLE.TXT", "payload.txt", "second.txt"}));
  EXPECT_EQ(Text(ReadBytes(s.out() / "MIDDLE.TXT")), middle);
  EXPECT_EQ(Text(ReadBytes(s.out() / "second.txt")), "rar15 oracle second file\n");
}

}  // namespace
}  // namespace archive
