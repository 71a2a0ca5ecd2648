// Reading the inner archive's marker, main header and blocks from a file.

#include <gtest/gtest.h>

#include "archive/archive_format.h"
#include "archive_builder.h"
#include "os/file_services.h"

namespace archive {
namespace {

using archive_test::BuildArchive;
using archive_test::Bytes;
using archive_test::Scratch;
using archive_test::Stored;
using archive_test::TestBlock;

// The archive bytes as an open file, read through an ArchiveReader.
class OpenArchive {
 public:
  explicit OpenArchive(const Bytes& bytes) {
    archive_test::WriteBytes(scratch_.archive(), bytes);
    reader.file = os::FileOpenRead(archive_test::Name(scratch_.archive()), os::kOpenReadShared);
    reader.file_size = static_cast<int64_t>(bytes.size());
  }
  ~OpenArchive() { os::FileClose(reader.file); }
  ArchiveReader reader;

 private:
  Scratch scratch_;
};

// ReadArchiveStart, then ReadFileBlock until it stops; the results in order.
std::vector<int32_t> Walk(const Bytes& bytes) {
  OpenArchive a(bytes);
  std::vector<int32_t> results;
  if (!ReadArchiveStart(a.reader)) return {-100};
  for (int guard = 0; guard < 100; ++guard) {
    int32_t n = ReadFileBlock(a.reader);
    results.push_back(n);
    if (n <= 0) break;
    a.reader.position = a.reader.next_block_pos;
  }
  return results;
}

TEST(ReadFileBlock, ReadsEntriesAndTheirNames) {
  TestBlock first = Stored("DOCS/README.TXT", "hello");
  first.stamp = 0x12345678;
  Bytes bytes = BuildArchive({first, Stored("B", "")});
  OpenArchive a(bytes);
  ASSERT_TRUE(ReadArchiveStart(a.reader));
  EXPECT_FALSE(a.reader.solid);
  EXPECT_EQ(a.reader.position, 20);

  ASSERT_EQ(ReadFileBlock(a.reader), 32 + 15);
  EXPECT_EQ(a.reader.entry_name, "DOCS\\README.TXT");
  const FileBlockHeader& h = a.reader.header;
  EXPECT_EQ(h.block_type, kFileBlockType);
  EXPECT_EQ(h.flags, kBlockHasData);
  EXPECT_EQ(h.header_size, 32 + 15);
  EXPECT_EQ(h.packed_size, 5u);
  EXPECT_EQ(h.unpacked_size, 5u);
  EXPECT_EQ(h.stamp, 0x12345678u);
  EXPECT_EQ(h.version, 15);
  EXPECT_EQ(h.method, kMethodStored);
  EXPECT_EQ(h.attributes, 0x20u);
  EXPECT_EQ(h.file_crc, archive_test::Crc32Of(archive_test::ToBytes("hello")));
  EXPECT_EQ(a.reader.next_block_pos, 20 + 47 + 5);
  // Positioned just behind the name: the next bytes are the data.
  uint8_t data[5];
  ASSERT_EQ(os::FileRead(a.reader.file, data, 5), 5);
  EXPECT_EQ(std::string(data, data + 5), "hello");

  a.reader.position = a.reader.next_block_pos;
  ASSERT_EQ(ReadFileBlock(a.reader), 33);
  EXPECT_EQ(a.reader.entry_name, "B");
  a.reader.position = a.reader.next_block_pos;
  EXPECT_EQ(ReadFileBlock(a.reader), kArchiveEnd);
}

TEST(ReadFileBlock, PassesOverOtherBlockTypesWithAndWithoutData) {
  TestBlock with_data;
  with_data.type = 0x75;
  with_data.data = Bytes(100, 0xEE);  // looks like nothing valid if it were read as a block
  TestBlock without_data;
  without_data.type = 0x75;
  without_data.flags = 0;
  without_data.packed_size = 100000;  // ignored without flag 0x8000
  OpenArchive a(BuildArchive({with_data, without_data, Stored("X", "x")}));
  ASSERT_TRUE(ReadArchiveStart(a.reader));
  ASSERT_EQ(ReadFileBlock(a.reader), 33);
  EXPECT_EQ(a.reader.entry_name, "X");
}

TEST(ReadArchiveStart, RefusesWhatIsNotAnArchive) {
  const Bytes valid = BuildArchive({Stored("A", "a")});
  EXPECT_EQ(Walk(valid), (std::vector<int32_t>{33, kArchiveEnd}));
  for (size_t i = 0; i < kMarkerBlock.size(); ++i) {
    Bytes bytes = valid;
    bytes[i] ^= 0x20;
    EXPECT_EQ(Walk(bytes), std::vector<int32_t>{-100}) << "marker byte " << i;
  }
  for (size_t size : {0, 6, 7, 19}) {  // short marker, no or short main header
    EXPECT_EQ(Walk(Bytes(valid.begin(), valid.begin() + static_cast<long>(size))),
              std::vector<int32_t>{-100})
        << size;
  }
  Bytes sfx(2 + valid.size());  // a self-extractor's stub in front of the marker
  sfx[0] = 'M';
  sfx[1] = 'Z';
  std::copy(valid.begin(), valid.end(), sfx.begin() + 2);
  EXPECT_EQ(Walk(sfx), std::vector<int32_t>{-100});
  // A main header size below the 13 bytes read, and one reaching past the end of the file.
  EXPECT_EQ(Walk(BuildArchive({}, 0, 12)), std::vector<int32_t>{-100});
  Bytes long_main = valid;
  long_main[12] = 0xFF;
  EXPECT_EQ(Walk(long_main), std::vector<int32_t>{-100});
  // Marker and main header alone are a valid, empty archive.
  EXPECT_EQ(Walk(BuildArchive({})), std::vector<int32_t>{kArchiveEnd});
  // A longer main header is passed over.
  EXPECT_EQ(Walk(BuildArchive({Stored("A", "a")}, 0, 20)), (std::vector<int32_t>{33, 0}));
}

TEST(ReadArchiveStart, TakesSolidFromBit3) {
  OpenArchive a(BuildArchive({}, 0xFFF7));
  ASSERT_TRUE(ReadArchiveStart(a.reader));
  EXPECT_FALSE(a.reader.solid);
  OpenArchive b(BuildArchive({}, kMainFlagSolid));
  ASSERT_TRUE(ReadArchiveStart(b.reader));
  EXPECT_TRUE(b.reader.solid);
}

TEST(ReadFileBlock, StrayBytesBehindTheLastBlockAreDamage) {
  const Bytes valid = BuildArchive({Stored("A", "abc")});
  for (int stray = 1; stray <= 6; ++stray) {
    Bytes bytes = valid;
    bytes.insert(bytes.end(), static_cast<size_t>(stray), 0x74);
    EXPECT_EQ(Walk(bytes), (std::vector<int32_t>{33, kBlockDamaged})) << stray;
  }
}

// One field of a valid block broken; every case is damage.
TEST(ReadFileBlock, SizesThatDoNotLeadForwardOrLeaveTheFileAreDamage) {
  struct Case {
    const char* what;
    TestBlock block;
  };
  auto make = [](auto change) {
    TestBlock b = Stored("NAME.TXT", "data");
    change(b);
    return b;
  };
  const Case cases[] = {
      {"header size 0", make([](TestBlock& b) { b.header_size = 0; })},
      {"header size 6", make([](TestBlock& b) { b.header_size = 6; })},
      {"header size below 32", make([](TestBlock& b) { b.header_size = 31; })},
      {"name past the header size", make([](TestBlock& b) { b.header_size = 32 + 7; })},
      {"name past the end of the file", make([](TestBlock& b) {
         b.name_size = 200;
         b.header_size = 32 + 200;
         b.data.clear();
       })},
      {"header past the end of the file", make([](TestBlock& b) {
         b.header_size = 1000;
         b.data.clear();
       })},
      {"other block past the end of the file", make([](TestBlock& b) {
         b.type = 0x75;
         b.packed_size = 5;
       })},
      {"other block at 2^32 - 1", make([](TestBlock& b) {
         b.type = 0x75;
         b.packed_size = 0xFFFFFFFF;
       })},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(BuildArchive({c.block})), std::vector<int32_t>{kBlockDamaged}) << c.what;
  }
}

TEST(ReadFileBlock, NameLongerThanAnEntryNameHoldsIsDamage) {
  TestBlock ok = Stored(std::string(255, 'N'), "");
  EXPECT_EQ(Walk(BuildArchive({ok})), (std::vector<int32_t>{32 + 255, kArchiveEnd}));
  TestBlock too_long = Stored(std::string(256, 'N'), "");
  EXPECT_EQ(Walk(BuildArchive({too_long})), std::vector<int32_t>{kBlockDamaged});
}

// Regression: a walk that moved on behind an entry whose packed size reaches 2 GiB or more
// handed the position to the 32-bit file services, and the program ended with runtime error 102
// (qpack l and bin verify, without a word). A block that would start past the end of the file
// is damage, whatever the distance, and the system never sees the position.
TEST(ReadFileBlock, ABlockBeyondTheEndOfTheFileIsDamageNotASystemError) {
  for (uint32_t packed : {5u, 0x7FFFFFFFu, 0x80000010u, 0xFFFFFFFFu}) {
    TestBlock huge = Stored("HUGE.BIN", "xyz");
    huge.packed_size = packed;
    OpenArchive a(BuildArchive({Stored("A", "a"), huge}));
    ASSERT_TRUE(ReadArchiveStart(a.reader));
    ASSERT_EQ(ReadFileBlock(a.reader), 33);
    a.reader.position = a.reader.next_block_pos;
    ASSERT_EQ(ReadFileBlock(a.reader), 32 + 8);
    EXPECT_EQ(a.reader.next_block_pos, a.reader.block_start + 40 + int64_t{packed});
    a.reader.position = a.reader.next_block_pos;
    EXPECT_EQ(ReadFileBlock(a.reader), kBlockDamaged) << packed;
    EXPECT_EQ(a.reader.damage, BlockDamage::kStartsPastEnd) << packed;
  }
}

// Each kind of damage says which it is.
TEST(ReadFileBlock, DamageSaysWhy) {
  struct Case {
    const char* what;
    Bytes bytes;
    BlockDamage damage;
  };
  auto make = [](auto change) {
    TestBlock b = Stored("NAME.TXT", "data");
    change(b);
    return BuildArchive({b});
  };
  Bytes short_header = BuildArchive({Stored("A", "a")});
  short_header.insert(short_header.end(), {0, 0, 0x74});
  const Case cases[] = {
      {"fewer than 7 bytes", short_header, BlockDamage::kShortHeader},
      {"header size 6", make([](TestBlock& b) { b.header_size = 6; }), BlockDamage::kHeaderSize},
      {"name past the header size", make([](TestBlock& b) { b.header_size = 32 + 7; }),
       BlockDamage::kHeaderSize},
      {"header past the end", make([](TestBlock& b) {
         b.header_size = 1000;
         b.data.clear();
       }),
       BlockDamage::kHeaderPastEnd},
      {"other block past the end", make([](TestBlock& b) {
         b.type = 0x75;
         b.packed_size = 5;
       }),
       BlockDamage::kBlockPastEnd},
      {"name of 256 characters", BuildArchive({Stored(std::string(256, 'N'), "")}),
       BlockDamage::kNameTooLong},
  };
  for (const Case& c : cases) {
    OpenArchive a(c.bytes);
    ASSERT_TRUE(ReadArchiveStart(a.reader)) << c.what;
    int32_t n = 0;
    while ((n = ReadFileBlock(a.reader)) > 0)
      a.reader.position = a.reader.next_block_pos;
    EXPECT_EQ(n, kBlockDamaged) << c.what;
    EXPECT_EQ(a.reader.damage, c.damage) << c.what;
    EXPECT_NE(BlockDamageText(a.reader.damage), BlockDamageText(BlockDamage::kNone)) << c.what;
  }
}

TEST(ReadFileBlock, ShortBlockOfAnotherTypeAtTheEndIsPassedOver) {
  // A 7-byte block of another type (as an end-of-archive block) closes the archive normally.
  Bytes bytes = BuildArchive({Stored("A", "a")});
  const Bytes end_block = {0, 0, 0x7B, 0, 0, 7, 0};
  bytes.insert(bytes.end(), end_block.begin(), end_block.end());
  EXPECT_EQ(Walk(bytes), (std::vector<int32_t>{33, kArchiveEnd}));
}

}  // namespace
}  // namespace archive
