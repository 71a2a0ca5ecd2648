// Real archives written by other tools: every entry comes out byte for byte with its date and
// time, and a test run checks every CRC without writing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "archive/crc32.h"
#include "archive/extract_engine.h"
#include "archive_builder.h"
#include "os/dos_time.h"
#include "sha256.h"

namespace archive {
namespace {

using archive_test::Bytes;
using archive_test::FixtureBytes;
using archive_test::ReadBytes;
using archive_test::Scratch;
using archive_test::Sha256Hex;

struct Expected {
  std::string name;
  std::string sha256;
  uint32_t stamp;
};

struct FixtureCase {
  const char* archive;
  std::vector<Expected> files;
  int32_t result = kExtractOk;
};

const std::string kReadme = "f3d51f2d627fdb20b876e61f9e7772d7b8bf869ca03aeea49d8a9b3153de6eff";
const std::string kWav = "0aeeb3c12f01d7089ca83eb321d5a54673ba0e6011231f5bc1fa10102ea3d797";
const std::string kLicense = "ad43c21d4e68b2dcd345bf2dfe6f40082d1a54f8ba9e61b629ad5adcefa01ff1";
const std::string kPayload = Sha256Hex(archive_test::ToBytes("rar15 oracle payload\n"));
const std::string kSecond = Sha256Hex(archive_test::ToBytes("rar15 oracle second file\n"));

const FixtureCase kFixtures[] = {
    {"readme_154_normal.rar", {{"README.md", kReadme, 0x5C993C76}}},
    {"readme_154_store_solid.rar", {{"README.md", kReadme, 0x5C993C76}}},
    {"audio_dos_names_unpack15.rar",
     {{"BOATMO~1.WAV", kWav, 0x546A104A}, {"LICENSE.TXT", kLicense, 0x546A10A5}}},
    {"compressed.rar", {{"payload.txt", kPayload, 0}}},
    {"solid.rar", {{"payload.txt", kPayload, 0}, {"second.txt", kSecond, 0}}},
    {"stored.rar", {{"payload.txt", kPayload, 0}}},
    {"BIGLZ.RAR", {}, kExtractDamaged},  // version 20: passed over, its file cannot be given
};

time_t ModifiedTime(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mtime;
}

TEST(Fixtures, ExtractByteForByteWithDateAndTime) {
  for (const FixtureCase& fixture : kFixtures) {
    SCOPED_TRACE(fixture.archive);
    Scratch s;
    ASSERT_EQ(s.Extract(FixtureBytes(fixture.archive)), fixture.result);
    std::vector<std::string> names;
    for (const Expected& file : fixture.files) {
      names.push_back(file.name);
      Bytes bytes = ReadBytes(s.out() / file.name);
      EXPECT_EQ(Sha256Hex(bytes), file.sha256) << file.name;
      EXPECT_EQ(ModifiedTime(s.out() / file.name), os::TimeFromStamp(file.stamp)) << file.name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(s.Written(), names);
    EXPECT_TRUE(s.Outside().empty());
  }
}

TEST(Fixtures, TestRunPassesEveryFixtureAndWritesNothing) {
  for (const FixtureCase& fixture : kFixtures) {
    Scratch s;
    archive_test::WriteBytes(s.archive(), FixtureBytes(fixture.archive));
    EXPECT_EQ(TestArchive(archive_test::Name(s.archive())), fixture.result) << fixture.archive;
    EXPECT_TRUE(s.Written().empty());
    EXPECT_TRUE(s.Outside().empty());
  }
}

// Selecting only the second entry of the solid fixture still decodes the first one to keep the
// stream whole, and writes only the second.
TEST(Fixtures, SolidStreamKeepsGoingThroughAnUnselectedEntry) {
  Scratch s;
  ASSERT_EQ(s.Extract(FixtureBytes("solid.rar"), "second.txt"), kExtractOk);
  EXPECT_EQ(s.Written(), std::vector<std::string>{"second.txt"});
  EXPECT_EQ(Sha256Hex(ReadBytes(s.out() / "second.txt")), kSecond);
}

// A stored entry between two entries of a solid stream: the stream goes on behind it as if it
// were not there, and the stored bytes are not copied through the history that later entries
// of the stream may copy matches from.
TEST(Fixtures, StoredEntryInsideASolidStreamLeavesTheHistoryWhole) {
  const Bytes solid = FixtureBytes("solid.rar");
  const size_t first_block = 7 + 13;
  const size_t second_block = first_block + 43 + 24;
  ASSERT_EQ(solid.size(), second_block + 42 + 24);
  Bytes stored =
      archive_test::BuildArchive({archive_test::Stored("MIDDLE.TXT", std::string(300, 'M'))});
  Bytes bytes;
  auto append = [&bytes](const Bytes& from, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      bytes.push_back(from[i]);
  };
  append(solid, 0, second_block);
  append(stored, first_block, stored.size());
  append(solid, second_block, solid.size());
  // What the history holds where payload.txt was decoded, seen right after the stored entry.
  static std::string history_after_stored;
  history_after_stored.clear();
  // The run's work block, watched from where it is handed out.
  static decode::DecoderWork* run_work = nullptr;
  Extraction().obtain_work = [] { return run_work = new decode::DecoderWork; };
  Extraction().report = [](void*, const EntryReport& report) {
    if (report.name->view() == "MIDDLE.TXT") {
      const uint8_t* ring = run_work->HistoryRing;
      history_after_stored.assign(ring, ring + 21);
    }
  };
  Scratch s;
  EXPECT_EQ(s.Extract(bytes), kExtractOk);
  Extraction().report = nullptr;
  Extraction().obtain_work = nullptr;
  EXPECT_EQ(s.Written(), (std::vector<std::string>{"MIDDLE.TXT", "payload.txt", "second.txt"}));
  EXPECT_EQ(Sha256Hex(ReadBytes(s.out() / "second.txt")), kSecond);
  EXPECT_EQ(history_after_stored, "rar15 oracle payload\n");
}

// One header field of a real archive broken: the exact result, and what is written.
TEST(Fixtures, BrokenHeaderFieldOfARealArchive) {
  const Bytes valid = FixtureBytes("readme_154_normal.rar");
  const size_t block = 7 + 13;  // the one file block
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> value;
    int32_t result;
    bool written;
  };
  const Case cases[] = {
      {"marker", 3, {'?'}, kExtractDamaged, false},
      {"main header size 12", 7 + 5, {12, 0}, kExtractDamaged, false},
      {"block header size 6", block + 5, {6, 0}, kExtractDamaged, false},
      {"block header size past the file", block + 5, {0xFF, 0xFF}, kExtractDamaged, false},
      {"name size past the header", block + 26, {10, 0}, kExtractDamaged, false},
      {"packed size one short", block + 7, {0x13, 0x08}, kExtractDamaged, true},
      {"packed size one more", block + 7, {0x15, 0x08}, kExtractDataError, false},
      {"unpacked size one short", block + 11, {0x65, 0x10}, kExtractDataError, true},
      {"file CRC", block + 16, {0x3D}, kExtractDataError, true},
      {"version 20", block + 24, {20}, kExtractDamaged, false},
      {"method stored", block + 25, {0x30}, kExtractDataError, true},
      {"continued in next volume", block + 3, {0x02, 0x80}, kExtractDamaged, false},
      {"encrypted", block + 3, {0x04, 0x80}, kExtractDamaged, false},
      {"directory attribute", block + 28, {0x10}, kExtractOk, false},
  };
  for (const Case& c : cases) {
    Bytes bytes = valid;
    std::copy(c.value.begin(), c.value.end(), bytes.begin() + static_cast<long>(c.offset));
    // The changed header gets the checksum its new bytes need: the field is what is tested.
    if (c.offset >= block) {
      archive_test::RestampHeader(bytes, block, 41);
    } else if (c.offset >= 7) {
      archive_test::RestampHeader(bytes, 7, 13);
    }
    Scratch s;
    EXPECT_EQ(s.Extract(bytes), c.result) << c.what;
    EXPECT_EQ(s.Written().size(), c.written ? 1u : 0u) << c.what;
    EXPECT_TRUE(s.Outside().empty()) << c.what;
  }
}

// One byte of packed data flipped: the entry decodes to other bytes (or fails), never silently.
TEST(Fixtures, FlippedPackedByteIsResult5) {
  const Bytes valid = FixtureBytes("readme_154_normal.rar");
  const size_t data_start = 7 + 13 + 41;
  for (size_t offset : {data_start, data_start + 100, data_start + 1000}) {
    Bytes bytes = valid;
    bytes[offset] ^= 0x10;
    Scratch s;
    EXPECT_EQ(s.Extract(bytes), kExtractDataError) << offset;
    EXPECT_TRUE(s.Outside().empty());
  }
}

// The packed data cut short: result 5, and no file cut short stays.
TEST(Fixtures, TruncatedCompressedEntryIsResult5) {
  const Bytes valid = FixtureBytes("audio_dos_names_unpack15.rar");
  for (size_t cut : {size_t{100}, size_t{20000}, valid.size() - 200}) {
    Scratch s;
    EXPECT_EQ(s.Extract(Bytes(valid.begin(), valid.begin() + static_cast<long>(cut))),
              cut <= 7 + 13 ? kExtractDamaged : kExtractDataError)
        << cut;
    EXPECT_TRUE(s.Outside().empty());
  }
}

}  // namespace
}  // namespace archive
