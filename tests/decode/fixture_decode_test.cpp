// Every compressed entry of the real fixtures decodes to the expected bytes and checksum.

#include <gtest/gtest.h>

#include <string>

#include "decode_harness.h"
#include "fixture_archive.h"
#include "tests/archive/sha256.h"

namespace decode_test {
namespace {

struct FixtureCase {
  const char* archive;
  size_t entry;
  const char* name;
  uint32_t size;
  uint32_t crc;
};

// From FIXTURES.md. The checksums are the archives' own; a correct decoder reproduces them.
const FixtureCase kCases[] = {
    {"readme_154_normal.rar", 0, "README.md", 4198, 0x509E5E3C},
    {"readme_154_store_solid.rar", 0, "README.md", 4198, 0x509E5E3C},
    {"audio_dos_names_unpack15.rar", 0, "BOATMO~1.WAV", 56464, 0x82D2ED89},
    {"audio_dos_names_unpack15.rar", 1, "LICENSE.TXT", 107, 0x8EAF20C4},
    {"compressed.rar", 0, "payload.txt", 21, 0xC945A8B6},
};

class FixtureDecode : public testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureDecode, EntryDecodesToItsChecksum) {
  const FixtureCase& c = GetParam();
  const FixtureArchive archive = LoadFixtureArchive(c.archive);
  ASSERT_GT(archive.entries.size(), c.entry);
  const FixtureEntry& e = archive.entries[c.entry];
  ASSERT_EQ(e.name, c.name);
  ASSERT_EQ(e.unpacked_size, c.size);
  ASSERT_EQ(e.version, 15);
  ASSERT_NE(e.method, '0');

  DecodeHarness h;
  ASSERT_EQ(h.Decode(e.packed, e.unpacked_size), 0);
  EXPECT_EQ(h.output.size(), c.size);
  EXPECT_EQ(Crc32(h.output), c.crc);
  EXPECT_EQ(e.file_crc, c.crc);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureDecode, testing::ValuesIn(kCases));

// The README the 1990s archiver packed, by its published digest (fixtures/rar15/FIXTURES.md).
TEST(FixtureDecode, ReadmeMatchesItsPublishedDigest) {
  const FixtureArchive archive = LoadFixtureArchive("readme_154_normal.rar");
  ASSERT_EQ(archive.entries.size(), 1u);
  DecodeHarness h;
  ASSERT_EQ(h.Decode(archive.entries[0].packed, archive.entries[0].unpacked_size), 0);
  EXPECT_EQ(archive_test::Sha256Hex(h.output),
            "f3d51f2d627fdb20b876e61f9e7772d7b8bf869ca03aeea49d8a9b3153de6eff");
}

// The two entries of solid.rar form one stream: the second continues the first's state.
TEST(FixtureDecode, SolidStreamContinuesIntoSecondEntry) {
  const FixtureArchive archive = LoadFixtureArchive("solid.rar");
  ASSERT_TRUE(archive.solid);
  ASSERT_EQ(archive.entries.size(), 2u);
  DecodeHarness h;
  ASSERT_EQ(h.Decode(archive.entries[0].packed, archive.entries[0].unpacked_size, 0), 0);
  EXPECT_EQ(std::string(h.output.begin(), h.output.end()), "rar15 oracle payload\n");
  h.output.clear();
  ASSERT_EQ(h.Decode(archive.entries[1].packed, archive.entries[1].unpacked_size, 1), 0);
  EXPECT_EQ(std::string(h.output.begin(), h.output.end()), "rar15 oracle second file\n");
  EXPECT_EQ(Crc32(h.output), 0xC6E38E7Eu);
}

}  // namespace
}  // namespace decode_test
