// Every package manifest printed in the author documentation is built and verified as written
// (regression: the README's and docs/packages.md's examples carried trailing comments that the
// manifest reader refused with "expected: date ..." / "expected: group ...").
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/host_file_bytes.h"
#include "tools/bin/package_manifest.h"
#include "tools/qpack/command_table.h"

namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = QUORVANE_SOURCE_DIR;
constexpr std::string_view kFence = "```";

// The fenced blocks without a language of a Markdown page, each as its text.
std::vector<std::string> PlainBlocks(const std::string& page) {
  std::vector<std::string> blocks;
  std::istringstream in(page);
  std::string line;
  std::string block;
  bool inside = false;
  bool plain = false;
  while (std::getline(in, line)) {
    if (line.rfind(kFence, 0) == 0) {
      if (inside && plain) blocks.push_back(block);
      plain = !inside && line == kFence;
      inside = !inside;
      block.clear();
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}

// Whether a block is a manifest: its first statement is date, level or group.
bool IsManifest(const std::string& block) {
  std::istringstream in(block);
  std::string word;
  while (in >> word) {
    if (word[0] == '#') {
      std::getline(in, word);
      continue;
    }
    return word == "date" || word == "level" || word == "group";
  }
  return false;
}

TEST(DocExamples, EveryManifestInTheDocumentationBuildsAsWritten) {
  const fs::path dir = fs::temp_directory_path() / ("qv_docex_" + std::to_string(::getpid()));
  for (const char* page : {"README.md", "docs/packages.md"}) {
    const std::vector<std::string> blocks =
        PlainBlocks(tools_test::ReadFile(kSourceDir + "/" + page));
    int manifests = 0;
    for (const std::string& block : blocks) {
      if (!IsManifest(block)) continue;
      ++manifests;
      SCOPED_TRACE(std::string(page) + " example " + std::to_string(manifests) + ":\n" + block);
      fs::remove_all(dir);
      fs::create_directories(dir);
      const fs::path manifest_path = dir / "example.manifest";
      tools_test::WriteFile(manifest_path, block);
      tools::PackageManifest manifest;
      std::string error;
      ASSERT_TRUE(tools::ReadManifest(manifest_path.string(), manifest, error)) << error;
      // Every source it names, as a small text (a documentation source among them).
      for (const tools::ManifestGroup& group : manifest.groups) {
        for (const tools::ManifestFile& file : group.files) {
          fs::create_directories(fs::path(file.source).parent_path());
          tools_test::WriteFile(file.source, "first line\n{1} Setup\nbody of " + file.name + "\n");
        }
      }
      std::ostringstream out, err;
      const std::string bin = (dir / "example.BIN").string();
      EXPECT_EQ(tools::QpackMain({"bin", "build", manifest_path.string(), bin}, out, err), 0)
          << err.str();
      EXPECT_EQ(tools::QpackMain({"bin", "verify", bin}, out, err), 0) << err.str();
    }
    EXPECT_GT(manifests, 0) << page << ": no manifest example found";
  }
  fs::remove_all(dir);
}

}  // namespace
