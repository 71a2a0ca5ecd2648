// qpack reads and writes packages in pieces through the keystream: the bytes it builds are the
// ones the whole-image builder made, and verify and extract read a package in place, so the
// target directory is taken as its bytes stand and no temporary file is needed.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "archive/sha256.h"
#include "tests/tools/host_file_bytes.h"
#include "tools/bin/bin_commands.h"
#include "tools/bin/package_builder.h"
#include "tools/bin/package_manifest.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

using tools_test::ReadFile;
using tools_test::WriteFile;

// Bytes that packing does not make smaller, the same on every machine.
std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

std::string Text(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    text +=
        "line " + std::to_string(i % 977) + " of the package text, with some words that repeat\n";
  }
  text.resize(size);
  return text;
}

// Files larger than the writer's 1 MiB piece, so that headers are filled in after their bytes
// went to disk: a packed file, a file that packing does not make smaller (stored after all,
// the packed bytes cut off again), a stored group, an empty file, a solid group and a
// documentation group.
constexpr char kManifest[] =
    "date 2001-02-15 12:00:00\n"
    "group 0 .\n  lead BIG.TXT\n  file BIG.TXT big.txt\n  file BIG.RND big.rnd\n"
    "  file EMPTY.DAT empty.dat\n  file SMALL.TXT small.txt\n"
    "group 2 TEMPLATE solid\n  lead S1.TXT\n  file S1.TXT small.txt\n  file EMPTY.DAT empty.dat\n"
    "  file S2.TXT guide.txt\n"
    "group 5 DOCUMENT doc\n  lead GUIDE.SRC\n  file GUIDE.SRC guide.txt\n"
    "group 1 REGISTER\n  level store\n  lead R.RND\n  file R.RND big.rnd\n";

// The package's SHA-256 as qpack made it when it built the whole image in memory and then
// scrambled it: any change here makes packages that differ from the ones authors have. (Last
// changed when the encoder's match finder came to chain positions by their first 4 bytes, which
// packs the files to other, smaller bytes.)
constexpr char kPackageSha256[] =
    "ffa43a88cd3908477cad13806e6a793fa91937ad8944adb1531affb34445fdee";

class PackageStream : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_stream_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    WriteFile(dir_ / "big.rnd", Noise(1536 * 1024 + 17, 1));
    WriteFile(dir_ / "big.txt", Text(1200 * 1024 + 5));
    WriteFile(dir_ / "empty.dat", "");
    WriteFile(dir_ / "small.txt", "alpha\n");
    WriteFile(dir_ / "guide.txt", "first\n{1} One\nbody \xE2\x94\x80 line\n");
    WriteFile(dir_ / "p.manifest", kManifest);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  int Build() { return BinBuild((dir_ / "p.manifest").string(), Bin(), out_, err_); }
  std::string Bin() const { return (dir_ / "p.BIN").string(); }
  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(PackageStream, BuildGivesTheBytesOfTheWholeImageAndTheImageReadsBack) {
  ASSERT_EQ(Build(), 0) << err_.str();
  const std::string bytes = ReadFile(Bin());
  EXPECT_EQ(archive_test::Sha256Hex(std::vector<uint8_t>(bytes.begin(), bytes.end())),
            kPackageSha256);

  // The image in memory, scrambled at once, is the same.
  PackageManifest manifest;
  std::string error;
  ASSERT_TRUE(ReadManifest((dir_ / "p.manifest").string(), manifest, error)) << error;
  std::vector<uint8_t> image;
  ASSERT_TRUE(BuildPackageImage(manifest, image, error)) << error;
  ScrambleImage(image);
  EXPECT_TRUE(std::string(image.begin(), image.end()) == bytes);

  ASSERT_EQ(BinVerify(Bin(), out_, err_), 0) << err_.str();
  ASSERT_EQ(BinExtract(Bin(), (dir_ / "out").string(), out_, err_), 0) << err_.str();
  EXPECT_TRUE(ReadFile(dir_ / "out/BIG.RND") == ReadFile(dir_ / "big.rnd"));
  EXPECT_TRUE(ReadFile(dir_ / "out/BIG.TXT") == ReadFile(dir_ / "big.txt"));
  EXPECT_TRUE(ReadFile(dir_ / "out/REGISTER/R.RND") == ReadFile(dir_ / "big.rnd"));
  EXPECT_EQ(ReadFile(dir_ / "out/TEMPLATE/S2.TXT"), ReadFile(dir_ / "guide.txt"));
  EXPECT_EQ(ReadFile(dir_ / "out/DOCUMENT/GUIDE.DOC"), "1 One\r\n\r\n  body \xC4 line\r\n");
}

// Regression: the directory reached the extraction engine as one of its 80-character DOS names,
// so a deeper one was refused and UTF-8 letters were read as code page 437 ("tü" became
// "t├╝").
TEST_F(PackageStream, ExtractTakesTheDirectoryAsItsBytesStand) {
  ASSERT_EQ(Build(), 0) << err_.str();
  std::string deep = "deep";
  while (deep.size() < 300)
    deep += "/a-folder-name-of-forty-characters-or-so";
  const std::vector<std::string> directories = {"t\xC3\xBC", deep, "with space/and more",
                                                "back\\slash"};
  for (const std::string& directory : directories) {
    SCOPED_TRACE(directory);
    const fs::path target = dir_ / "x" / directory;
    err_.str("");
    out_.str("");
    ASSERT_EQ(BinExtract(Bin(), target.string(), out_, err_), 0) << err_.str();
    EXPECT_EQ(ReadFile(target / "SMALL.TXT"), "alpha\n");
    EXPECT_TRUE(ReadFile(target / "REGISTER/R.RND") == ReadFile(dir_ / "big.rnd"));
    EXPECT_TRUE(fs::exists(target / "DOCUMENT/GUIDE.DOC"));
    EXPECT_NE(out_.str().find("into " + target.string() + "/TEMPLATE/"), std::string::npos)
        << out_.str();
    // Nothing beside it.
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(dir_ / "x"))
      top.push_back(entry.path().filename().string());
    EXPECT_EQ(top, std::vector<std::string>{fs::path(directory).begin()->string()});
    fs::remove_all(dir_ / "x");
  }
}

// Regression: verify wrote each group to a file in the temporary directory and handed the
// engine its name as a DOS name: a TMPDIR with spaces or UTF-8 letters, or one that cannot
// take a file, failed every group. It needs no temporary file now.
TEST_F(PackageStream, VerifyNeedsNoTemporaryDirectory) {
  ASSERT_EQ(Build(), 0) << err_.str();
  const fs::path spaced = dir_ / "tmp dir \xC3\xBC";
  const fs::path read_only = dir_ / "read-only";
  fs::create_directories(spaced);
  fs::create_directories(read_only);
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec);
  const std::optional<std::string> saved =
      ::getenv("TMPDIR") ? std::optional<std::string>(::getenv("TMPDIR")) : std::nullopt;
  struct Case {
    const char* what;
    std::optional<fs::path> tmpdir;
  };
  const Case cases[] = {
      {"spaces and UTF-8", spaced},  {"read-only", read_only}, {"a file", dir_ / "small.txt"},
      {"missing", dir_ / "missing"}, {"unset", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.tmpdir) {
      ::setenv("TMPDIR", c.tmpdir->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    err_.str("");
    out_.str("");
    EXPECT_EQ(BinVerify(Bin(), out_, err_), 0) << err_.str();
    EXPECT_NE(out_.str().find("all 4 groups are sound"), std::string::npos) << out_.str();
    if (c.tmpdir && fs::is_directory(*c.tmpdir)) {
      EXPECT_TRUE(fs::is_empty(*c.tmpdir));
    }
  }
  if (saved) {
    ::setenv("TMPDIR", saved->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace tools
