// Reading the inner archive's marker, main header and blocks from a file.

#include <gtest/gtest.h>

#include <cstring>

#include "archive/archive_format.h"
#include "archive/byte_order.h"
#include "archive/extract_engine.h"
#include "archive_builder.h"
#include "os/file_services.h"

namespace archive {
namespace {

using archive_test::BuildArchive;
using archive_test::Bytes;
using archive_test::HeaderChecksumOf;
using archive_test::RestampHeader;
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
  archive_test::RestampHeader(bytes, bytes.size() - end_block.size(), end_block.size());
  EXPECT_EQ(Walk(bytes), (std::vector<int32_t>{33, kArchiveEnd}));
}

// ---- Header checksums ------------------------------------------------------------------------

// How a walk over an archive in memory ended: the reader's result for each block, and the
// damage and block start of the last read.
struct MemoryWalk {
  std::vector<int32_t> results;  // -100: ReadArchiveStart refused it
  BlockDamage damage = BlockDamage::kNone;
  int64_t block_start = 0;
};

int32_t ReadFromBytes(void* context, int64_t position, uint8_t* buffer, int32_t count) {
  const Bytes& bytes = *static_cast<const Bytes*>(context);
  if (position < 0 || position >= static_cast<int64_t>(bytes.size())) return 0;
  const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(bytes.size()) - position);
  std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
  return static_cast<int32_t>(n);
}

MemoryWalk WalkInMemory(const Bytes& bytes) {
  ArchiveSource source;
  source.context = const_cast<Bytes*>(&bytes);
  source.size = static_cast<int64_t>(bytes.size());
  source.read_at = ReadFromBytes;
  ArchiveReader reader;
  reader.source = &source;
  reader.file_size = source.size;
  MemoryWalk walk;
  if (!ReadArchiveStart(reader)) {
    walk.results = {-100};
  } else {
    for (int guard = 0; guard < 100; ++guard) {
      const int32_t n = ReadFileBlock(reader);
      walk.results.push_back(n);
      if (n <= 0) break;
      reader.position = reader.next_block_pos;
    }
  }
  walk.damage = reader.damage;
  walk.block_start = reader.block_start;
  return walk;
}

// The run's end as the engine tells it.
struct EndRecorder {
  RunEnd end;
  static void Ended(void* context, const RunEnd& end) {
    static_cast<EndRecorder*>(context)->end = end;
  }
  EndRecorder() {
    Extraction().run_ended = Ended;
    Extraction().report_context = this;
  }
  ~EndRecorder() {
    Extraction().run_ended = nullptr;
    Extraction().report_context = nullptr;
  }
};

// Regression: header checksums were not verified, so a damaged header that still had plausible
// sizes was used as it stood: another name, another date, a file left out (a type byte turned
// from 0x74 to 0x75 made a file block a block to pass over), and the run ended with 0. A bit
// flipped in any field of the main header, a file header or a name is damage now: the reader
// stops at that block with kHeaderChecksum, and the engine ends with result 2 before that
// entry is written.
TEST(HeaderChecksum, ABrokenFieldOfAnyHeaderIsDamageWithTheChecksumReason) {
  const Bytes valid = BuildArchive({Stored("NAME.TXT", "data"), Stored("B.TXT", "b")});
  constexpr size_t kMain = 7;
  constexpr size_t kFirst = 7 + 13;
  constexpr size_t kSecond = kFirst + 32 + 8 + 4;
  {
    const MemoryWalk walk = WalkInMemory(valid);
    EXPECT_EQ(walk.results, (std::vector<int32_t>{32 + 8, 32 + 5, kArchiveEnd}));
    Scratch s;
    EXPECT_EQ(s.Extract(valid), kExtractOk);
    EXPECT_EQ(s.Written(), (std::vector<std::string>{"B.TXT", "NAME.TXT"}));
  }
  struct Case {
    const char* what;
    size_t block;                      // where the header starts
    size_t offset;                     // the byte, from the block start
    uint8_t flip;                      // the bits flipped
    std::vector<std::string> written;  // what the engine wrote before it stopped
  };
  const Case cases[] = {
      {"main header: checksum", kMain, 0, 0x01, {}},
      {"main header: type", kMain, 2, 0x01, {}},
      {"main header: solid flag", kMain, 3, 0x08, {}},
      {"main header: reserved byte", kMain, 12, 0x80, {}},
      {"file header: checksum", kFirst, 1, 0x40, {}},
      {"file header: type 0x74 made 0x75", kFirst, 2, 0x01, {}},
      {"file header: flags", kFirst, 3, 0x10, {}},
      {"file header: packed size", kFirst, 7, 0x01, {}},
      {"file header: unpacked size", kFirst, 11, 0x02, {}},
      {"file header: host system", kFirst, 15, 0x01, {}},
      {"file header: file CRC", kFirst, 16, 0x01, {}},
      {"file header: date", kFirst, 20, 0x01, {}},
      {"file header: year", kFirst, 23, 0x02, {}},
      {"file header: version", kFirst, 24, 0x01, {}},
      {"file header: method", kFirst, 25, 0x01, {}},
      {"file header: name size 0", kFirst, 26, 0x08, {}},
      {"file header: attributes", kFirst, 28, 0x10, {}},
      {"name: first letter", kFirst, 32, 0x20, {}},
      {"name: last letter", kFirst, 32 + 7, 0x01, {}},
      {"second file header: date", kSecond, 20, 0x01, {"NAME.TXT"}},
      {"second name", kSecond, 32, 0x04, {"NAME.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = valid;
    bytes[c.block + c.offset] ^= c.flip;
    const MemoryWalk walk = WalkInMemory(bytes);
    ASSERT_FALSE(walk.results.empty());
    EXPECT_EQ(walk.results.back(), c.block == kMain ? -100 : kBlockDamaged);
    EXPECT_EQ(walk.damage, BlockDamage::kHeaderChecksum);
    EXPECT_EQ(walk.block_start, static_cast<int64_t>(c.block));

    Scratch s;
    EndRecorder recorder;
    EXPECT_EQ(s.Extract(bytes), kExtractDamaged);
    EXPECT_EQ(recorder.end.damage, BlockDamage::kHeaderChecksum);
    EXPECT_EQ(recorder.end.block_start, static_cast<int64_t>(c.block));
    EXPECT_EQ(s.Written(), c.written);
    EXPECT_TRUE(s.Outside().empty());
  }
}

// What a header's checksum covers: from its type byte to the end of the header, or to the end
// of its fixed part (the main header's 13 bytes, a file block's 32 bytes and name, the first 13
// bytes of another block), which is where the format's own archiver ends it when a header
// carries more (a comment). Either reads; bytes behind the fixed part that only the whole-header
// checksum covers are not read, so damage there under a fixed-part checksum changes nothing.
TEST(HeaderChecksum, TheWholeHeaderOrItsFixedPartIsCovered) {
  TestBlock with_comment = Stored("NOTE.TXT", "note");
  with_comment.extra_header = archive_test::ToBytes("a comment behind the name");
  const Bytes whole = BuildArchive({with_comment});  // the builder covers the whole header
  constexpr size_t kBlock = 7 + 13;
  Bytes fixed_part = whole;
  archive::StoreLe16(&fixed_part[kBlock], HeaderChecksumOf(fixed_part, kBlock, kBlock + 32 + 8));
  Bytes neither = whole;
  archive::StoreLe16(&neither[kBlock], HeaderChecksumOf(neither, kBlock, kBlock + 32 + 4));
  Bytes comment_damaged = fixed_part;
  comment_damaged[kBlock + 32 + 8 + 3] ^= 0x01;
  Bytes comment_damaged_whole = whole;
  comment_damaged_whole[kBlock + 32 + 8 + 3] ^= 0x01;

  // A main header of 20 bytes, and a block of another type of 20 bytes.
  Bytes long_main = BuildArchive({Stored("A", "a")}, 0, 20);
  Bytes long_main_fixed = long_main;
  long_main_fixed[7 + 15] = 0x55;  // a byte behind the 13
  RestampHeader(long_main_fixed, 7, 13);
  Bytes long_main_broken = long_main_fixed;
  long_main_broken[7 + 5] ^= 0x04;  // header size 16, still at least 13
  Bytes other = BuildArchive({Stored("A", "a")});
  const Bytes other_block = {0, 0, 0x75, 0,   0,   20,  0,   1,   2,   3,
                             4, 5, 6,    'c', 'o', 'm', 'm', 'e', 'n', 't'};
  const size_t other_start = other.size();
  other.insert(other.end(), other_block.begin(), other_block.end());
  Bytes other_whole = other;
  RestampHeader(other_whole, other_start, 20);
  Bytes other_fixed = other;
  RestampHeader(other_fixed, other_start, 13);
  Bytes other_broken = other_fixed;
  other_broken[other_start + 9] ^= 0x01;

  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<int32_t> results;
  };
  const int32_t kNote = static_cast<int32_t>(32 + 8);
  const Case cases[] = {
      {"file header: whole header", whole, {kNote, kArchiveEnd}},
      {"file header: fixed part and name", fixed_part, {kNote, kArchiveEnd}},
      {"file header: neither", neither, {kBlockDamaged}},
      {"file header: comment damaged, fixed part covered", comment_damaged, {kNote, kArchiveEnd}},
      {"file header: comment damaged, whole header covered",
       comment_damaged_whole,
       {kBlockDamaged}},
      {"main header of 20: whole header", long_main, {33, kArchiveEnd}},
      {"main header of 20: its 13 bytes", long_main_fixed, {33, kArchiveEnd}},
      {"main header of 20: size damaged", long_main_broken, {-100}},
      {"other block: whole header", other_whole, {33, kArchiveEnd}},
      {"other block: its 13 bytes", other_fixed, {33, kArchiveEnd}},
      {"other block: a byte of its 13 damaged", other_broken, {33, kBlockDamaged}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WalkInMemory(c.bytes).results, c.results) << c.what;
  }
}

// The real archives of other tools (tests/fixtures/rar15) read as before, and a bit flipped in
// any byte of any of their headers (main header, file header, name) is damage at that block or
// before it: the extent their checksums cover is the one the reader checks.
TEST(HeaderChecksum, EveryHeaderBitOfTheRealArchivesIsCovered) {
  for (const char* name :
       {"readme_154_normal.rar", "readme_154_store_solid.rar", "audio_dos_names_unpack15.rar",
        "compressed.rar", "solid.rar", "stored.rar", "BIGLZ.RAR"}) {
    SCOPED_TRACE(name);
    const Bytes valid = archive_test::FixtureBytes(name);
    const MemoryWalk clean = WalkInMemory(valid);
    ASSERT_EQ(clean.results.back(), kArchiveEnd);
    // The header extents: the main header, then every block.
    std::vector<std::pair<size_t, size_t>> headers = {{7, 7 + LoadLe16(&valid[7 + 5])}};
    for (size_t block = headers[0].second; block < valid.size();) {
      const size_t size = LoadLe16(&valid[block + 5]);
      headers.emplace_back(block, block + size);
      block += size + LoadLe32(&valid[block + 7]);
    }
    ASSERT_EQ(headers.size(), clean.results.size());  // the main header and every entry
    for (const auto& [start, end] : headers) {
      for (size_t at = start; at < end; ++at) {
        for (int bit = 0; bit < 8; ++bit) {
          Bytes bytes = valid;
          bytes[at] ^= static_cast<uint8_t>(1 << bit);
          const MemoryWalk walk = WalkInMemory(bytes);
          const bool refused = walk.results.back() == -100 || walk.results.back() == kBlockDamaged;
          EXPECT_TRUE(refused) << "byte " << at << " bit " << bit;
          if (refused && walk.results.back() == kBlockDamaged) {
            EXPECT_LE(walk.block_start, static_cast<int64_t>(start)) << "byte " << at;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace archive
