// The one-file installer's layout: what the trailer and the leader say, and every way a download
// can go wrong (cut short anywhere, a byte changed in any part, bytes added) found before any part
// is used.

#include "archive/one_file_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/one_file_fixture.h"

namespace {

namespace fs = std::filesystem;
using archive::OneFileState;
using one_file_test::OneFileOf;
using one_file_test::TinyElf;

// Each test gets its own empty directory and a fresh one-file image built from a tiny ELF stub, a
// 323-byte control part and a 5018-byte package part; tests write whole_ or changed copies of it
// there and check the written path.
class OneFileLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name joins gtest's random seed and the current test's name, so no two tests of
    // this fixture share a directory; remove_all first clears anything left by an earlier run.
    dir_ = fs::temp_directory_path() /
           ("one_file_layout_test_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    stub_ = TinyElf();
    control_ = std::string("scrambled control file ") + std::string(300, 'c');
    package_ = std::string("scrambled package ") + std::string(5000, 'p');
    // whole_ is stub, leader, control, package and trailer with their digests, in that order; the
    // offsets the tests compute follow from the sizes of stub_, control_ and package_.
    whole_ = OneFileOf(stub_, control_, package_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Any earlier file of that name is replaced; the unnamed stream is destroyed at the end of the
  // statement, so the file is flushed and closed before the returned path is checked.
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
  std::string stub_, control_, package_, whole_;
};

TEST_F(OneFileLayoutTest, RoundTripFindsEveryPartWhereItWasPut) {
  const archive::OneFile found = archive::CheckOneFile(Write("sound", whole_));
  ASSERT_EQ(found.state, OneFileState::kSound);
  const archive::OneFileLayout& l = found.layout;
  EXPECT_EQ(l.file_length, static_cast<int64_t>(whole_.size()));
  EXPECT_EQ(l.stub_length, static_cast<int64_t>(stub_.size()));
  EXPECT_EQ(whole_.substr(static_cast<std::size_t>(l.control_offset),
                          static_cast<std::size_t>(l.control_length)),
            control_);
  EXPECT_EQ(whole_.substr(static_cast<std::size_t>(l.package_offset),
                          static_cast<std::size_t>(l.package_length)),
            package_);
  // A sound file gives an empty description line.
  EXPECT_EQ(archive::DescribeOneFile(found), "");
}

TEST_F(OneFileLayoutTest, PlainProgramsAndOtherFilesAreNoOneFileInstallers) {
  EXPECT_EQ(archive::CheckOneFile(Write("stub", stub_)).state, OneFileState::kPlainProgram);
  // A program with bytes behind it that are not a leader: its companions are beside it.
  EXPECT_EQ(archive::CheckOneFile(Write("appended", stub_ + "signature")).state,
            OneFileState::kPlainProgram);
  EXPECT_EQ(archive::CheckOneFile(Write("text", "not a program at all")).state,
            OneFileState::kPlainProgram);
  // A path that does not exist is kUnreadable, which is not the same as kPlainProgram.
  EXPECT_EQ(archive::CheckOneFile((dir_ / "missing").string()).state, OneFileState::kUnreadable);
}

// Each way a download goes wrong, with the state and the words of the one line it gives.
TEST_F(OneFileLayoutTest, CutShortOrChangedAnywhereIsRefusedWithItsLine) {
  const std::size_t size = whole_.size();
  // The control part begins right after the stub and the fixed-size leader, and the package right
  // after the control part; the trailer is the last kTrailerSize bytes.
  const std::size_t control_at = stub_.size() + archive::kLeaderSize;
  const std::size_t package_at = control_at + control_.size();
  const std::size_t trailer_at = size - archive::kTrailerSize;
  auto cut = [&](std::size_t length) { return whole_.substr(0, length); };
  // Each flip XORs 0x20 into one byte of a copy, so whole_ stays as built for every later case.
  auto flip = [&](std::size_t at) {
    std::string bytes = whole_;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    OneFileState state;
    std::string words;
  };
  // The two near-end cuts must give both lengths, e.g. "is cut short (N-1 of N bytes" for a file
  // of N bytes; the other cuts check only "cut short".
  const std::string of = " of " + std::to_string(size) + " bytes";
  const std::vector<Case> cases = {
      {"cut by one byte", cut(size - 1), OneFileState::kCutShort,
       "is cut short (" + std::to_string(size - 1) + of},
      {"cut by the whole trailer", cut(trailer_at), OneFileState::kCutShort,
       "is cut short (" + std::to_string(trailer_at) + of},
      {"cut by half the package", cut(package_at + package_.size() / 2), OneFileState::kCutShort,
       "cut short"},
      {"cut in the control file", cut(control_at + 10), OneFileState::kCutShort, "cut short"},
      {"cut in the leader", cut(stub_.size() + 5), OneFileState::kCutShort, "cut short"},
      {"cut in the program", cut(stub_.size() - 10), OneFileState::kCutShort, "cut short"},
      {"a byte of the program", flip(70), OneFileState::kHeadChanged, "program part"},
      {"the ELF header's section table", flip(40), OneFileState::kHeadChanged, "program part"},
      {"a byte of the leader", flip(stub_.size() + 17), OneFileState::kHeadChanged, "program part"},
      {"a byte of the control file", flip(control_at + 7), OneFileState::kControlChanged,
       "control file"},
      {"the last byte of the package", flip(trailer_at - 1), OneFileState::kPackageChanged,
       "package archive"},
      {"a length in the trailer", flip(trailer_at + 40), OneFileState::kTrailerDamaged, "trailer"},
      {"a digest in the trailer", flip(trailer_at + 100), OneFileState::kTrailerDamaged, "trailer"},
      {"the trailer's own digest", flip(size - 1), OneFileState::kTrailerDamaged, "trailer"},
      {"the trailer's magic", flip(trailer_at + 1), OneFileState::kTrailerDamaged, "trailer"},
      {"bytes added behind it", whole_ + "xyz", OneFileState::kLonger, "bytes added"},
  };
  for (const Case& c : cases) {
    const archive::OneFile found = archive::CheckOneFile(Write("case", c.bytes));
    EXPECT_EQ(found.state, c.state) << c.name;
    const std::string line = archive::DescribeOneFile(found);
    // Only a substring of the line is checked, so the line may carry more words than the case
    // lists.
    EXPECT_NE(line.find(c.words), std::string::npos) << c.name << ": " << line;
  }
}

// FindOneFile reads only the ends: it finds the parts of a file whose package was changed; the
// digests are CheckOneFile's.
TEST_F(OneFileLayoutTest, FindReadsTheEndsAndCheckReadsTheDigests) {
  std::string bytes = whole_;
  // The byte just before the trailer is the package's last one; the ends are unchanged, so
  // FindOneFile still finds every part while CheckOneFile's package digest fails.
  bytes[bytes.size() - archive::kTrailerSize - 1] ^= 1;
  const std::string path = Write("changed", bytes);
  EXPECT_EQ(archive::FindOneFile(path).state, OneFileState::kSound);
  EXPECT_EQ(archive::CheckOneFile(path).state, OneFileState::kPackageChanged);
}

TEST_F(OneFileLayoutTest, TrailerOfANewerFormatIsNotTakenForDamage) {
  // The layout is planned for a 128-byte stub and 10-byte control and package parts; the bytes
  // between stub_ and the trailer are filler 'x' bytes, file_length less 128 and the trailer.
  archive::OneFileLayout layout = archive::PlanOneFile(128, 10, 10);
  auto trailer = archive::EncodeTrailer(layout);
  EXPECT_EQ(trailer.size(), static_cast<std::size_t>(archive::kTrailerSize));
  std::string bytes = stub_ + std::string(layout.file_length - 128 - archive::kTrailerSize, 'x');
  // Version 2 with its own digest made anew.
  trailer[8] = 2;
  // The trailer's last 32 bytes are a SHA-256 of all the bytes before them; recomputing it after
  // the version change keeps the trailer's own digest matching, so the state must come from the
  // version and not from kTrailerDamaged.
  const os::Sha256Digest own =
      os::Sha256Of(std::span<const uint8_t>(trailer.data(), archive::kTrailerSize - 32));
  std::copy(own.begin(), own.end(), trailer.end() - 32);
  bytes += std::string(trailer.begin(), trailer.end());
  EXPECT_EQ(archive::CheckOneFile(Write("newer", bytes)).state, OneFileState::kNewerFormat);
}

}  // namespace
