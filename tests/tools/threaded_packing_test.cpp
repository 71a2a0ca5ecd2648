// Groups packed on several threads give the bytes packing them on one thread gives: every
// entry of a group that is not solid and every solid group packed apart, and written in order,
// with the pieces too large to keep in memory packed in their turn by the writer. A fault of any
// piece stops the packing with that piece's group and message.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/host_file_bytes.h"
#include "tools/bin/threaded_packing.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

std::string Words(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"group ",  "entry ", "stream ", "window ", "match ",
                                       "length ", "token ", "\n",      "header ", "level "};
  std::string text;
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 10];
  }
  text.resize(size);
  return text;
}

class ThreadedPacking : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_threaded_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Three groups: many entries of different sizes (one empty, one that does not pack smaller),
    // a solid group, and a stored group.
    GroupToPack many;
    many.options.level = encode::Level::kNormal;
    for (int i = 0; i < 24; ++i) {
      const std::string name = "F" + std::to_string(i) + ".TXT";
      std::string bytes = Words(static_cast<size_t>(i) * 3000 + (i % 5) * 70000, i);
      if (i == 7) bytes.clear();
      if (i == 11) {
        for (size_t k = 0; k < 5000; ++k)
          bytes += static_cast<char>((k * 2654435761u) >> 13);
      }
      tools_test::WriteFile(dir_ / name, bytes);
      many.sources.push_back({name, (dir_ / name).string(), {}, 0});
    }
    many.sources.push_back({"MEM.TXT", "", std::vector<uint8_t>(5000, 'm'), 0});
    GroupToPack solid;
    solid.options.level = encode::Level::kBest;
    solid.options.solid = true;
    for (int i = 0; i < 4; ++i)
      solid.sources.push_back(many.sources[static_cast<size_t>(i) * 5]);
    GroupToPack stored;
    stored.options.level = encode::Level::kStore;
    stored.sources.push_back(many.sources[3]);
    groups_ = {many, solid, stored, many};
    groups_[3].options.level = encode::Level::kFast;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The groups' inner archives, each behind a marker of its number, and the entries reported.
  bool Pack(unsigned threads, uint64_t largest_in_memory, std::vector<uint8_t>& bytes,
            std::vector<std::vector<PackedEntry>>& entries, GroupPackingFault& fault) {
    const PackOutput out = MemoryPackOutput(bytes);
    GroupPackingHandlers handlers;
    handlers.begin = [&](size_t g) {
      bytes.push_back(static_cast<uint8_t>(0xE0 + g));
      return true;
    };
    handlers.end = [&](size_t, const std::vector<PackedEntry>& e) {
      entries.push_back(e);
      return true;
    };
    return PackGroups(groups_, threads, out, handlers, fault, largest_in_memory);
  }

  fs::path dir_;
  std::vector<GroupToPack> groups_;
};

TEST_F(ThreadedPacking, GivesTheBytesOfOneThreadWhateverTheThreadsAndPieceLimit) {
  // What one thread gives is each group's archive as the archive packer writes it.
  std::vector<uint8_t> expected;
  std::vector<std::vector<PackedEntry>> expected_entries;
  for (size_t g = 0; g < groups_.size(); ++g) {
    expected.push_back(static_cast<uint8_t>(0xE0 + g));
    std::vector<PackedEntry> entries;
    std::string error;
    ASSERT_TRUE(
        PackArchiveToMemory(groups_[g].sources, groups_[g].options, expected, entries, error))
        << error;
    expected_entries.push_back(entries);
  }
  struct Case {
    unsigned threads;
    uint64_t largest_in_memory;
  };
  // 1: all on the calling thread; 40000: the larger entries and the solid group packed by the
  // writer while workers pack the others.
  for (const Case c : {Case{1, kLargestPieceInMemory}, Case{2, kLargestPieceInMemory},
                       Case{8, kLargestPieceInMemory}, Case{3, 40000}, Case{8, 0}}) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.largest_in_memory);
    std::vector<uint8_t> bytes;
    std::vector<std::vector<PackedEntry>> entries;
    GroupPackingFault fault;
    ASSERT_TRUE(Pack(c.threads, c.largest_in_memory, bytes, entries, fault)) << fault.why;
    EXPECT_TRUE(bytes == expected);
    ASSERT_EQ(entries.size(), expected_entries.size());
    for (size_t g = 0; g < entries.size(); ++g) {
      ASSERT_EQ(entries[g].size(), expected_entries[g].size());
      for (size_t e = 0; e < entries[g].size(); ++e) {
        EXPECT_EQ(entries[g][e].name, expected_entries[g][e].name);
        EXPECT_EQ(entries[g][e].packed, expected_entries[g][e].packed)
            << "group " << g << " entry " << e;
        EXPECT_EQ(entries[g][e].method, expected_entries[g][e].method);
      }
    }
  }
}

TEST_F(ThreadedPacking, StopsAtTheFirstPieceThatFailsWithItsGroupAndMessage) {
  // A source that vanished in the second group that is not solid (the fourth), and a name the
  // packer refuses in the solid group: the solid group's fault comes first, in the writer's order.
  groups_[3].sources[20].path = (dir_ / "gone.txt").string();
  groups_[1].sources[2].name = "BAD\x01.TXT";
  for (unsigned threads : {1u, 8u}) {
    std::vector<uint8_t> bytes;
    std::vector<std::vector<PackedEntry>> entries;
    GroupPackingFault fault;
    EXPECT_FALSE(Pack(threads, kLargestPieceInMemory, bytes, entries, fault));
    EXPECT_EQ(fault.group, 1u);
    EXPECT_NE(fault.why.find("BAD"), std::string::npos) << fault.why;
    EXPECT_EQ(entries.size(), 1u);
  }
  groups_[1].sources[2].name = "OK.TXT";
  for (unsigned threads : {1u, 8u}) {
    std::vector<uint8_t> bytes;
    std::vector<std::vector<PackedEntry>> entries;
    GroupPackingFault fault;
    EXPECT_FALSE(Pack(threads, kLargestPieceInMemory, bytes, entries, fault));
    EXPECT_EQ(fault.group, 3u);
    EXPECT_NE(fault.why.find("gone.txt"), std::string::npos) << fault.why;
  }
}

}  // namespace
}  // namespace tools
