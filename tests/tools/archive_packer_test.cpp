// Inner archives with packed entries: method bytes and flags as written, the stored fallback,
// solid streams (also across a stored entry), all read back by the installer's extraction
// engine; and qpack a on the command line.

#include "tools/archive/archive_packer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "archive/archive_format.h"
#include "archive/byte_order.h"
#include "archive/extract_engine.h"
#include "tools/archive/add_command.h"
#include "tools/archive/archive_commands.h"
#include "tools/qpack/command_table.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qv_pack_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

Bytes Text(size_t count, uint32_t seed) {
  static const char* kWords[] = {"request ", "file ", "the ", "of ", "Quorvane ", "list\r\n"};
  std::mt19937 rng(seed);
  Bytes bytes;
  while (bytes.size() < count) {
    const std::string w = kWords[rng() % 6];
    bytes.insert(bytes.end(), w.begin(), w.end());
  }
  bytes.resize(count);
  return bytes;
}

Bytes Random(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes(count);
  for (uint8_t& b : bytes)
    b = static_cast<uint8_t>(rng());
  return bytes;
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The file blocks of an archive image: (flags, packed size, unpacked size, method).
struct Block {
  uint16_t flags;
  uint32_t packed;
  uint32_t unpacked;
  uint8_t method;
};
std::vector<Block> Blocks(const Bytes& a) {
  std::vector<Block> blocks;
  size_t pos = archive::kMarkerSize + archive::LoadLe16(a.data() + archive::kMarkerSize + 5);
  while (pos + archive::kFileBlockFixedSize <= a.size()) {
    const uint8_t* h = a.data() + pos;
    blocks.push_back(
        {archive::LoadLe16(h + 3), archive::LoadLe32(h + 7), archive::LoadLe32(h + 11), h[25]});
    pos += archive::LoadLe16(h + 5) + archive::LoadLe32(h + 7);
  }
  return blocks;
}

// Writes the archive, extracts it with the engine and compares every entry.
void ExpectEngineExtracts(const Bytes& a, const std::vector<PackSource>& sources) {
  TempDir dir;
  const fs::path archive_path = dir.path / "T.RAR";
  std::ofstream(archive_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
  ASSERT_EQ(archive::ExtractArchive('E', os::ShortString(archive_path.string()), "*.*",
                                    os::ShortString(dir.path.string() + "/")),
            0);
  for (const PackSource& s : sources)
    EXPECT_EQ(ReadBytes(dir.path / s.name), s.bytes) << s.name;
}

Bytes Pack(const std::vector<PackSource>& sources, encode::Level level, bool solid,
           std::vector<PackedEntry>& entries) {
  PackOptions options;
  options.level = level;
  options.solid = solid;
  Bytes a;
  std::string error;
  EXPECT_TRUE(PackArchiveToMemory(sources, options, a, entries, error)) << error;
  return a;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The last entry begins with the random block in the middle of the first.
const std::vector<PackSource> kSources = {
    {"TEXT.TXT", "", Joined({Text(10000, 1), Random(2000, 9), Text(8000, 1)}), 0x222F6000},
    {"RANDOM.BIN", "", Random(3000, 2), 0x222F6000},
    {"EMPTY.DAT", "", {}, 0x222F6000},
    {"ONE.TXT", "", {'x'}, 0x222F6000},
    {"MORE.TXT", "", Joined({Random(2000, 9), Text(1000, 3)}), 0x222F6000},
};

TEST(PackArchive, EveryLevelWritesItsMethodAndStoresWhatDoesNotShrink) {
  const struct {
    encode::Level level;
    uint8_t method;
  } cases[] = {{encode::Level::kStore, '0'},
               {encode::Level::kFast, '2'},
               {encode::Level::kNormal, '3'},
               {encode::Level::kBest, '5'}};
  for (const auto& c : cases) {
    std::vector<PackedEntry> entries;
    const Bytes a = Pack(kSources, c.level, false, entries);
    const std::vector<Block> blocks = Blocks(a);
    ASSERT_EQ(blocks.size(), kSources.size());
    EXPECT_EQ(blocks[0].method, c.method);
    // Best takes normal's stream for an entry where that is smaller (here MORE.TXT).
    if (c.level == encode::Level::kBest) {
      EXPECT_TRUE(blocks[4].method == '5' || blocks[4].method == '3') << blocks[4].method;
    } else {
      EXPECT_EQ(blocks[4].method, c.method);
    }
    for (size_t i : {1, 2, 3}) {  // random, empty and one byte: stored
      EXPECT_EQ(blocks[i].method, '0') << i;
      EXPECT_EQ(blocks[i].packed, blocks[i].unpacked) << i;
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].flags, archive::kBlockHasData) << i;
      EXPECT_EQ(entries[i].packed, blocks[i].packed);
    }
    if (c.level != encode::Level::kStore) {
      EXPECT_LT(blocks[0].packed, 20000u / 3);
    }
    ExpectEngineExtracts(a, kSources);
  }
}

// Random bytes in runs with near repeats of what came before (a byte changed here and there):
// inputs on which the best level's parse came out up to a few percent larger than normal's.
Bytes NearRepeats(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes;
  while (bytes.size() < count) {
    if (bytes.size() > 300 && rng() % 2 == 0) {
      const size_t distance = 1 + rng() % std::min<size_t>(bytes.size(), 8000);
      const size_t length = std::min<size_t>(4 + rng() % 57, distance);
      Bytes piece(bytes.end() - static_cast<std::ptrdiff_t>(distance),
                  bytes.end() - static_cast<std::ptrdiff_t>(distance - length));
      if (rng() % 10 < 7) piece[rng() % piece.size()] = static_cast<uint8_t>(rng());
      bytes.insert(bytes.end(), piece.begin(), piece.end());
    } else {
      for (uint32_t n = 1 + rng() % 20; n > 0; --n)
        bytes.push_back(static_cast<uint8_t>(rng()));
    }
  }
  bytes.resize(count);
  return bytes;
}

// Regression: best wrote 0.2-0.3% more than normal for each of these (and up to 3.6% on
// larger ones); an entry of its own now takes normal's stream when that is smaller, and still
// extracts. Text keeps best's own method.
TEST(PackArchive, BestIsNeverLargerThanNormalOnNearRepeats) {
  std::vector<PackSource> sources;
  for (uint32_t seed = 0; seed < 4; ++seed)
    sources.push_back({"NEAR" + std::to_string(seed) + ".BIN", "", NearRepeats(60000, seed), 0});
  sources.push_back({"TEXT.TXT", "", Text(30000, 5), 0});
  std::vector<PackedEntry> best, normal;
  const Bytes a = Pack(sources, encode::Level::kBest, false, best);
  Pack(sources, encode::Level::kNormal, false, normal);
  ASSERT_EQ(best.size(), sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    EXPECT_LE(best[i].packed, normal[i].packed) << sources[i].name;
    EXPECT_LT(best[i].packed, best[i].unpacked) << sources[i].name;
  }
  EXPECT_EQ(best.back().method, '5');
  ExpectEngineExtracts(a, sources);
}

// Solid: every entry is packed (even the random one, which does not shrink), and the empty ones
// are moved behind the stream and stored. Two empty entries ahead of the stream made another
// reader (unar) fail every packed entry behind them.
TEST(PackArchive, SolidStreamPacksEveryEntryWithEmptyOnesLast) {
  std::vector<PackSource> sources = kSources;
  sources.insert(sources.begin(), {"NONE.DAT", "", {}, 0x222F6000});
  for (encode::Level level : {encode::Level::kFast, encode::Level::kNormal, encode::Level::kBest}) {
    std::vector<PackedEntry> entries;
    const Bytes a = Pack(sources, level, true, entries);
    EXPECT_EQ(archive::LoadLe16(a.data() + archive::kMarkerSize + 3), archive::kMainFlagSolid);
    const std::vector<Block> blocks = Blocks(a);
    ASSERT_EQ(blocks.size(), sources.size());
    const std::vector<std::string> order = {"TEXT.TXT", "RANDOM.BIN", "ONE.TXT",
                                            "MORE.TXT", "NONE.DAT",   "EMPTY.DAT"};
    for (size_t i = 0; i < order.size(); ++i)
      EXPECT_EQ(entries[i].name, order[i]);
    EXPECT_EQ(blocks[0].flags, archive::kBlockHasData);  // the stream starts here
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].method == '0', i >= 4) << i;
      if (i > 0) {
        EXPECT_EQ(blocks[i].flags, archive::kBlockHasData | 0x10) << i;
      }
    }
    EXPECT_GE(blocks[1].packed, 3000u);  // random bytes packed all the same
    // MORE.TXT repeats 2000 random bytes of the first: the stream finds them there.
    EXPECT_LT(blocks[3].packed, 1000u);
    ExpectEngineExtracts(a, sources);
  }
}

TEST(PackArchive, SourcesAreReadFromFilesInPieces) {
  TempDir dir;
  const Bytes big = Text(700000, 6);
  std::ofstream(dir.path / "big.txt", std::ios::binary)
      .write(reinterpret_cast<const char*>(big.data()), static_cast<std::streamsize>(big.size()));
  const std::vector<PackSource> from_file = {{"BIG.TXT", (dir.path / "big.txt").string(), {}, 0}};
  const std::vector<PackSource> from_memory = {{"BIG.TXT", "", big, 0}};
  std::vector<PackedEntry> entries;
  PackOptions options;
  std::string error;
  ASSERT_TRUE(PackArchiveToFile(from_file, options, (dir.path / "f.rar").string(), entries, error))
      << error;
  EXPECT_EQ(ReadBytes(dir.path / "f.rar"),
            Pack(from_memory, encode::Level::kNormal, false, entries));
  ExpectEngineExtracts(ReadBytes(dir.path / "f.rar"), from_memory);

  PackSource missing = {"GONE.TXT", (dir.path / "gone.txt").string(), {}, 0};
  EXPECT_FALSE(
      PackArchiveToFile({missing}, options, (dir.path / "g.rar").string(), entries, error));
  EXPECT_NE(error.find("gone.txt"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir.path / "g.rar"));
}

TEST(RunAddCommand, WritesAnArchiveThatListsWithRatios) {
  TempDir dir;
  const Bytes text = Text(30000, 7);
  std::ofstream(dir.path / "words.txt", std::ios::binary)
      .write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size()));
  const std::string archive_path = (dir.path / "w.rar").string();
  std::ostringstream out, err;
  ASSERT_EQ(QpackMain({"a", "--level", "best", "--solid", archive_path,
                       (dir.path / "words.txt").string()},
                      out, err),
            0)
      << err.str();
  EXPECT_NE(out.str().find("words.txt"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("best"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("(solid)"), std::string::npos) << out.str();
  EXPECT_EQ(Blocks(ReadBytes(archive_path))[0].method, '5');
  EXPECT_EQ(err.str(), "");  // no progress when stderr is not a terminal

  std::ostringstream listing, list_err;
  ASSERT_EQ(QpackMain({"l", archive_path}, listing, list_err), 0);
  const std::vector<Block> blocks = Blocks(ReadBytes(archive_path));
  EXPECT_NE(listing.str().find(RatioText(blocks[0].packed, 30000)), std::string::npos)
      << listing.str();

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"a", "w.rar"}, {"a", "--level", "max", "w.rar", "x"}, {"a", "--fast", "w.rar", "x"}}) {
    EXPECT_EQ(QpackMain(args, out, err), 2) << args[1];
  }
  EXPECT_EQ(QpackMain({"a", archive_path, (dir.path / "none.txt").string()}, out, err), 1);
}

// Regression: qpack a stored "python3.11.elf", which the installer's mask "*.*" then passed over
// without a word. A name with more than one dot in its last part is refused, with a name to use.
TEST(PackArchive, RefusesANameTheInstallersMaskPassesOver) {
  const struct {
    const char* name;
    const char* instead;  // nullptr: stored
  } cases[] = {{"python3.11.elf", "python3_11.elf"},
               {".config.json", "_config.json"},
               {"a.b.c.d", "a_b_c.d"},
               {"dir.d/file.x.y", "dir.d/file_x.y"},
               {"README", nullptr},
               {"setup.exe", nullptr},
               {".profile", nullptr},
               {"dir.d/file.txt", nullptr},
               {"name.", nullptr}};
  for (const auto& c : cases) {
    std::vector<PackedEntry> entries;
    std::string error;
    Bytes a;
    const bool ok =
        PackArchiveToMemory({{c.name, "", Text(100, 1), 0}}, PackOptions{}, a, entries, error);
    EXPECT_EQ(ok, c.instead == nullptr) << c.name << ": " << error;
    if (c.instead != nullptr) {
      EXPECT_NE(error.find(std::string("'") + c.name + "'"), std::string::npos) << error;
      EXPECT_NE(error.find(std::string("'") + c.instead + "'"), std::string::npos) << error;
      EXPECT_TRUE(a.empty()) << c.name;
    }
  }
}

// Regression: `qpack a` stored "python3.11.elf" under a DOS name that the mask "*.*" passes
// over, so `qpack x` (and the installer) then left it out with result 0. A name that is no DOS
// name is stored as a Unix entry now, which the mask that selects everything selects, however
// many dots it holds.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RunAddCommand, ANameWithManyDotsIsStoredSoThatItIsExtracted) {
  TempDir dir;
  std::ofstream(dir.path / "python3.11.elf") << "ELF";
  fs::create_directories(dir.path / "tree/lib");
  std::ofstream(dir.path / "tree/lib/libmint.so.1.2.3") << "SO";
  const std::string archive_path = (dir.path / "t.rar").string();
  std::ostringstream out, err;
  ASSERT_EQ(QpackMain({"a", archive_path, (dir.path / "python3.11.elf").string(),
                       (dir.path / "tree").string()},
                      out, err),
            0)
      << err.str();
  ASSERT_EQ(QpackMain({"x", archive_path, (dir.path / "out").string()}, out, err), 0) << err.str();
  EXPECT_EQ(ReadText(dir.path / "out/python3.11.elf"), "ELF");
  EXPECT_EQ(ReadText(dir.path / "out/tree/lib/libmint.so.1.2.3"), "SO");
  EXPECT_EQ(err.str().find("nothing was extracted"), std::string::npos) << err.str();
}

TEST(RatioText, RoundsToWholePercent) {
  EXPECT_EQ(RatioText(2062, 4198), "49%");
  EXPECT_EQ(RatioText(0, 0), "100%");
  EXPECT_EQ(RatioText(5, 5), "100%");
}

}  // namespace
}  // namespace tools
