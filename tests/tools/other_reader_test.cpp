// Archives that qpack a writes, read by another reader: Debian's unar (a black box) must extract
// every entry bit-exact, at every level, solid and not, from the compression corpus and from
// generated inputs that end streams in unusual places; the installer's own engine must too.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "archive/extract_engine.h"
#include "shell_quote.h"
#include "tools/archive/add_command.h"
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

// The generated inputs: runs, randomness and the shortest files.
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

}  // namespace
}  // namespace tools
