// A package read in place (archive/package_reader.h): the walk over its headers, and each
// group's inner archive read through its source, from a file of its own, from a stretch inside a
// larger file (a one-file installer), and from an image in memory: every read gives the bytes of
// the descrambled image, wherever it starts and ends.

#include "archive/package_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/byte_order.h"
#include "archive/package_format.h"
#include "decode/keystream_ahead.h"
#include "decode/scrambler.h"

namespace archive {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int64_t kPiece = kMiB;  // what the scrambled input reads at a time
constexpr int64_t kLead = 12345;  // bytes ahead of the package in a one-file installer

// A package image with groups of the given data sizes, their bytes a pattern, headers sealed.
Bytes PackageImage(const std::vector<int64_t>& sizes) {
  Bytes image(kPackageSignatureSize);
  StoreLe32(image.data(), kPackageSignature);
  int number = 0;
  for (int64_t size : sizes) {
    const size_t at = image.size();
    image.resize(at + kGroupHeaderSize, 0);
    const std::string first = std::to_string(number) + ".PAK";
    const std::string second = "LEAD" + std::to_string(number++) + ".TXT";
    image[at + kGroupFirstNameOffset] = static_cast<uint8_t>(first.size());
    std::copy(first.begin(), first.end(), image.begin() + static_cast<long>(at) + 1);
    image[at + kGroupSecondNameOffset] = static_cast<uint8_t>(second.size());
    std::copy(second.begin(), second.end(),
              image.begin() + static_cast<long>(at + kGroupSecondNameOffset) + 1);
    StoreLe32(image.data() + at + kGroupDataSizeOffset, static_cast<uint32_t>(size));
    SealGroupHeader(image.data() + at);
    for (int64_t i = 0; i < size; ++i)
      image.push_back(static_cast<uint8_t>((i * 131 + i / 4099 + number) & 0xFF));
  }
  return image;
}

Bytes Scrambled(Bytes image) {
  decode::ScramblerState state = decode::ScramblerStart();
  decode::ScramblerApplyFrom(state, image.data(), static_cast<int32_t>(image.size()));
  return image;
}

class PackageReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_package_reader_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes bytes behind lead bytes of noise and ahead of trail bytes of noise.
  std::string WriteFile(const std::string& name, const Bytes& bytes, int64_t lead, int64_t trail) {
    const std::string path = (dir_ / name).string();
    std::ofstream file(path, std::ios::binary);
    const std::string noise_lead(static_cast<size_t>(lead), '\x5A');
    const std::string noise_trail(static_cast<size_t>(trail), '\xA5');
    file << noise_lead;
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file << noise_trail;
    return path;
  }

  fs::path dir_;
};

struct Read {
  const char* what;
  int64_t position;  // from the start of the group's inner archive; -1: its size less count
  int32_t count;
};

// Reads that start or end on a piece's edge, cross one or a keystream mark (every MiB of the
// package, not of the inner archive), go back behind what was read, jump ahead, and run past the
// end.
const Read kReads[] = {
    {"the first bytes", 0, 100},
    {"up to the first piece's edge", kPiece - 100, 100},
    {"across the first piece's edge", kPiece - 7, 20},
    {"from the second piece's start", kPiece, 33},
    {"back inside the bytes kept behind", kPiece - 5000, 4000},
    {"back to the start", 0, 70000},
    {"one byte at a piece's last byte", 2 * kPiece - 1, 1},
    {"across two piece edges at once", kPiece - 10, static_cast<int32_t>(kPiece + 20)},
    {"a jump far ahead", 2 * kPiece + 777, 5000},
    {"back by more than a piece", 3, 1 << 17},
    {"running past the end", -1, 1000},
};

TEST_F(PackageReaderTest, EveryReadGivesTheImagesBytesAcrossPieceAndMarkEdges) {
  // The second group's inner archive starts in the middle of the first MiB and crosses the
  // marks at 1, 2 and 3 MiB of the package.
  const Bytes image = PackageImage({1000, 3 * kMiB + 5000, 10});
  const Bytes scrambled = Scrambled(image);
  const std::string alone = WriteFile("alone.BIN", scrambled, 0, 0);
  const std::string inside = WriteFile("setup.run", scrambled, kLead, 999);

  struct Way {
    const char* what;
    std::string path;
    int64_t offset;
    int64_t length;
    bool memory;
    bool ahead;
  };
  const int64_t size = static_cast<int64_t>(image.size());
  const Way ways[] = {
      {"a file of its own", alone, 0, -1, false, false},
      {"a file of its own, keystream ahead", alone, 0, -1, false, true},
      {"inside a larger file", inside, kLead, size, false, false},
      {"inside a larger file, keystream ahead", inside, kLead, size, false, true},
      {"an image in memory", "", 0, 0, true, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    PackageFile package;
    decode::KeystreamAhead ahead;
    const PackageOpen opened =
        way.memory ? OpenPackageImage(image.data(), static_cast<int32_t>(size), package)
                   : OpenPackagePart(way.path, way.offset, way.length, package, {},
                                     way.ahead ? &ahead : nullptr);
    ASSERT_EQ(opened.fault, PackageOpenFault::kNone);
    ASSERT_EQ(package.size, size);
    ASSERT_EQ(package.groups.size(), 3u);
    for (const StreamedGroup& streamed : package.groups) {
      const PackageGroup& group = streamed.group;
      EXPECT_EQ(group.second_name.str().substr(0, 4), "LEAD");
      GroupSource source;
      OpenGroupSource(package, streamed, source, way.ahead ? &ahead : nullptr);
      ASSERT_EQ(source.source.size, group.data_size);
      const uint8_t* expected = image.data() + streamed.data_start;
      for (const Read& read : kReads) {
        SCOPED_TRACE(read.what);
        const int64_t position = read.position < 0
                                     ? std::max<int64_t>(group.data_size - read.count / 2, 0)
                                     : read.position;
        if (position > group.data_size) continue;  // beyond a small group
        Bytes got(static_cast<size_t>(read.count), 0);
        const int32_t n =
            source.source.read_at(source.source.context, position, got.data(), read.count);
        const int64_t want = std::min<int64_t>(read.count, group.data_size - position);
        ASSERT_EQ(n, want);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, expected + position))
            << "group " << group.first_name.str() << " at " << position;
      }
    }
  }
}

// The walk refuses what the installer refuses before it writes, naming the group, and keeps
// the groups before it; a file that is not there or is cut short cannot be read.
TEST_F(PackageReaderTest, TheWalkRefusesADamagedFarGroupAndNamesIt) {
  const Bytes image = PackageImage({100, 2 * kMiB, 300});
  const size_t last = image.size() - 300 - kGroupHeaderSize;
  const auto last_at = static_cast<int32_t>(last);
  const auto end_at = static_cast<int32_t>(image.size());
  struct Case {
    const char* what;
    Bytes image;
    PackageOpenFault fault;
    PackageFault group_fault;
    int32_t group_number;  // the refused group, and where its header starts
    int32_t offset;
  };
  std::vector<Case> cases = {
      {"a flipped bit in the last header", image, PackageOpenFault::kGroupRefused,
       PackageFault::kHeaderChecksum, 3, last_at},
      {"cut inside the last group's data", Bytes(image.begin(), image.end() - 1),
       PackageOpenFault::kGroupRefused, PackageFault::kGroupDamaged, 3, last_at},
      {"stray bytes behind the last group", image, PackageOpenFault::kGroupRefused,
       PackageFault::kGroupDamaged, 4, end_at},
      {"another signature", image, PackageOpenFault::kSignature, PackageFault::kNone, 0, 0},
  };
  cases[0].image[last + kGroupSecondNameOffset + 2] ^= 1;
  cases[2].image.insert(cases[2].image.end(), {1, 2, 3});
  cases[3].image[1] ^= 0x40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteFile("p.BIN", Scrambled(c.image), kLead, 0);
    PackageFile package;
    const PackageOpen opened = OpenPackagePart(path, kLead, -1, package);
    EXPECT_EQ(opened.fault, c.fault);
    EXPECT_EQ(opened.check.fault, c.group_fault);
    EXPECT_EQ(opened.check.group_number, c.group_number);
    EXPECT_EQ(opened.check.offset, c.offset);
    if (c.group_number > 0) {
      EXPECT_EQ(package.groups.size(), static_cast<size_t>(c.group_number - 1));
    }
  }
  PackageFile missing;
  EXPECT_EQ(OpenPackage((dir_ / "none.BIN").string(), missing).fault,
            PackageOpenFault::kCannotRead);
  EXPECT_EQ(OpenPackage(dir_.string(), missing).fault, PackageOpenFault::kCannotRead);
}

}  // namespace
}  // namespace archive
