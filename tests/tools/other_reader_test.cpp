// Archives that qpack a writes, read by another reader: Debian's unar (a black box) must extract
// every entry bit-exact, at every level, solid and not, from the compression corpus and from
// generated inputs that end streams in unusual places or once called for tokens that unar reads
// otherwise than the installer; the installer's own engine must too.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "archive/extract_engine.h"
#include "shell_quote.h"
#include "tools/archive/add_command.h"
#include "tools/archive/archive_commands.h"
#include "tools/bin/bin_commands.h"
#include "tools/qpack/command_table.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qv_unar_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// 8193 bytes of eight letters, their first 60 again with one letter changed, then a run: the
// normal level sent a recent-distance match at exactly the far threshold 8193 here, which unar
// read one byte longer.
Bytes RecentAtFarThreshold() {
  std::mt19937 rng(1);
  Bytes t(8193);
  for (uint8_t& b : t)
    b = static_cast<uint8_t>("abcdefgh"[rng() % 8]);
  Bytes bytes = t;
  for (size_t i = 0; i < 60; ++i)
    bytes.push_back(i == 20 ? 'z' : t[i]);
  bytes.resize(bytes.size() + 8, 'z');
  return bytes;
}

// The generated inputs: runs, randomness, the shortest files (two of them empty: a solid archive
// with two empty entries ahead of its stream failed in unar) and a token at a threshold.
std::vector<std::pair<std::string, Bytes>> Generated() {
  std::mt19937 rng(11);
  Bytes random(70000);
  for (uint8_t& b : random)
    b = static_cast<uint8_t>(rng());
  Bytes runs;  // runs of 70 KB, longer than the window, of changing bytes
  for (uint8_t value : {0x00, 0x41, 0xFF, 0x41})
    runs.insert(runs.end(), 70000, value);
  Bytes echoes;  // a random block repeated from ever farther back, out to the window's end
  for (size_t gap : {100, 9000, 33000, 65000}) {
    Bytes block(random.begin(), random.begin() + 700);
    echoes.insert(echoes.end(), block.begin(), block.end());
    echoes.insert(echoes.end(), random.begin() + 1000, random.begin() + 1000 + gap);
  }
  return {{"zeros.bin", Bytes(100000, 0)},
          {"repeat.bin", Bytes(30000, 0x5A)},
          {"random.bin", random},
          {"runs.bin", runs},
          {"echoes.bin", echoes},
          {"empty.bin", {}},
          {"empty2.bin", {}},
          {"recent8193.bin", RecentAtFarThreshold()},
          {"one.bin", {0x7F}},
          {"two.bin", {0x00, 0xFF}}};
}

const char* kCorpus[] = {"readme.md", "gpl-3.txt", "curses.h", "boatmotor.wav", "tmux.elf"};

TEST(OtherReader, UnarAndTheEngineExtractEveryArchiveQpackWrites) {
  if (RunCommand("command -v unar").find("unar") == std::string::npos) {
    GTEST_SKIP() << "unar is not installed";
  }
  TempDir dir;
  std::vector<std::string> files;
  for (const auto& [name, bytes] : Generated()) {
    WriteBytes(dir.path / name, bytes);
    files.push_back((dir.path / name).string());
  }
  const fs::path corpus = fs::path(QUORVANE_SOURCE_DIR) / "tests" / "fixtures" / "corpus";
  for (const char* name : kCorpus)
    files.push_back((corpus / name).string());
  // Where the machine's bash is the one the fault was found with, its first 1011600 bytes made
  // the fast level send a shortest long match whose distance lay between the far thresholds
  // before and after it; unar counted it against the other threshold and went astray later.
  const Bytes bash = ReadBytes("/usr/bin/bash");
  constexpr size_t kBashPrefix = 1011600;
  if (bash.size() >= kBashPrefix) {
    WriteBytes(dir.path / "bash.bin", Bytes(bash.begin(), bash.begin() + kBashPrefix));
    files.push_back((dir.path / "bash.bin").string());
  }

  for (const char* level : {"store", "fast", "normal", "best"}) {
    for (bool solid : {false, true}) {
      const std::string label = std::string(level) + (solid ? " solid" : "");
      const fs::path archive_path = dir.path / (std::string(level) + (solid ? "_s" : "") + ".rar");
      std::vector<std::string> args = {"a", "--level", level};
      if (solid) args.push_back("--solid");
      args.push_back(archive_path.string());
      args.insert(args.end(), files.begin(), files.end());
      std::ostringstream out, err;
      ASSERT_EQ(QpackMain(args, out, err), 0) << label << ": " << err.str();

      const fs::path by_unar = dir.path / ("unar_" + archive_path.stem().string());
      const std::string log =
          RunCommand("unar -q -f -D -o " + shell_quote::Quoted(by_unar.string()) + " " +
                     shell_quote::Quoted(archive_path.string()) + " 2>&1");
      const fs::path by_engine = dir.path / ("engine_" + archive_path.stem().string());
      fs::create_directories(by_engine);
      EXPECT_EQ(archive::ExtractArchive('E', os::ShortString(archive_path.string()), "*.*",
                                        os::ShortString(by_engine.string() + "/")),
                0)
          << label;
      for (const std::string& file : files) {
        const std::string name = fs::path(file).filename().string();
        const Bytes original = ReadBytes(file);
        EXPECT_EQ(ReadBytes(by_unar / name), original) << label << ": unar, " << name << "\n"
                                                       << log;
        EXPECT_EQ(ReadBytes(by_engine / name), original) << label << ": engine, " << name;
      }
    }
  }
}

// One file of a folder tree: its path below the tree, its mode and its content.
struct TreeFile {
  std::string path;
  mode_t mode;
  std::string text;
};

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Every regular file below root as "path mode content", sorted.
std::vector<std::string> TreeOf(const fs::path& root) {
  std::vector<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const Bytes bytes = ReadBytes(entry.path());
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(ModeOf(entry.path())));
    files.push_back(fs::relative(entry.path(), root).string() + " " + mode + " " +
                    std::string(bytes.begin(), bytes.end()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Regression: qpack a took files only, and stored each under its last name as a DOS entry, so a
// folder tree lost its folders and its execute bits. A tree packed with qpack a (stored and
// solid) comes out of unar, of qpack x and of the installer (a package built from a manifest of
// the same paths, through qpack bin extract) with the same paths, contents and modes, the umask
// taken off as every reader does.
TEST(OtherReader, AFolderTreeKeepsItsPathsAndModesInEveryReader) {
  if (RunCommand("command -v unar").find("unar") == std::string::npos) {
    GTEST_SKIP() << "unar is not installed";
  }
  const mode_t kept_umask = ::umask(022);
  TempDir dir;
  const std::vector<TreeFile> tree = {
      {"bin/mintleaf", 0755, "#!/bin/sh\necho mintleaf\n"},
      {"bin/private-tool", 0700, "#!/bin/sh\n"},
      {"share/doc/deep/notes.txt", 0640, "notes\n"},
      {"m\xC3\xBCnze-\xE2\x82\xAC.txt", 0600, "utf-8 name\n"},
      {"README", 0644, "readme\n"},
      {"group-writable.cfg", 0664, "group\n"},
  };
  const fs::path source = dir.path / "tree";
  // The lead names a path: the installer takes it, and finds it among the group's files.
  std::string manifest = "group 0 .\nlead bin/mintleaf\n";
  std::vector<std::string> expected;
  for (const TreeFile& f : tree) {
    fs::create_directories((source / f.path).parent_path());
    WriteBytes(source / f.path, Bytes(f.text.begin(), f.text.end()));
    ASSERT_EQ(::chmod((source / f.path).c_str(), f.mode), 0);
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(f.mode & ~022));
    expected.push_back(f.path + " " + mode + " " + f.text);
    // The manifest names the same paths; the mode is each source's own.
    manifest += "file " + f.path + " " + (source / f.path).string() + "\n";
  }
  std::sort(expected.begin(), expected.end());

  for (bool solid : {false, true}) {
    const std::string label = solid ? "best, solid" : "stored";
    const fs::path archive_path = dir.path / (solid ? "tree_s.rar" : "tree.rar");
    std::vector<std::string> args = {"a", "--level", solid ? "best" : "store"};
    if (solid) args.push_back("--solid");
    args.push_back(archive_path.string());
    args.push_back(source.string());
    std::ostringstream out, err;
    ASSERT_EQ(QpackMain(args, out, err), 0) << label << ": " << err.str();

    const fs::path by_unar = dir.path / ("unar_" + archive_path.stem().string());
    const std::string log = RunCommand("unar -q -o " + shell_quote::Quoted(by_unar.string()) + " " +
                                       shell_quote::Quoted(archive_path.string()) + " 2>&1");
    EXPECT_EQ(TreeOf(by_unar / "tree"), expected) << label << ": unar\n" << log;

    const fs::path by_x = dir.path / ("x_" + archive_path.stem().string());
    std::ostringstream x_out, x_err;
    EXPECT_EQ(QpackMain({"x", archive_path.string(), by_x.string()}, x_out, x_err), 0)
        << x_err.str();
    EXPECT_EQ(TreeOf(by_x / "tree"), expected) << label << ": qpack x\n" << x_out.str();
  }

  const fs::path manifest_path = dir.path / "tree.manifest";
  WriteBytes(manifest_path, Bytes(manifest.begin(), manifest.end()));
  const fs::path package = dir.path / "tree.BIN";
  std::ostringstream out, err;
  ASSERT_EQ(BinBuild(manifest_path.string(), package.string(), out, err), 0) << err.str();
  const fs::path installed = dir.path / "installed";
  EXPECT_EQ(BinExtract(package.string(), installed.string(), out, err), 0) << err.str();
  EXPECT_EQ(TreeOf(installed), expected) << out.str();
  std::ostringstream verified;
  EXPECT_EQ(BinVerify(package.string(), verified, err), 0) << verified.str() << err.str();
  std::ostringstream listing;
  EXPECT_EQ(BinList(package.string(), listing, err), 0);
  EXPECT_NE(listing.str().find("-rwxr-xr-x bin/mintleaf"), std::string::npos) << listing.str();
  EXPECT_NE(listing.str().find("-rw-rw-r-- group-writable.cfg"), std::string::npos)
      << listing.str();
  ::umask(kept_umask);
}

}  // namespace
}  // namespace tools
