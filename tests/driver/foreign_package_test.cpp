// A package built by qpack from files this project has never seen (made up here, at random)
// installs through the installer exactly, and `qpack bin verify` accepts it.

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "install_test_support.h"
#include "tools/bin/bin_commands.h"

namespace install_test {
namespace {

struct MadeFile {
  std::string name;     // in the package
  std::string where;    // below the target
  std::string content;  // as installed
};

class ForeignPackage : public InstallTest {
 protected:
  // Writes random files and a manifest naming them; returns what the installer must produce.
  std::vector<MadeFile> MakePackage(std::mt19937& random) {
    fs::create_directory(dir_ / "src");
    std::ostringstream manifest;
    manifest << "# made up by the test\n";
    std::vector<MadeFile> expected;
    const char* directories[] = {".", "DOCUMENT", "TEMPLATE", "REGISTER"};
    const int components[] = {0, 1, 2, 4};  // all on at the start of the demo form
    auto bytes = [&](size_t n) {
      std::string s(n, '\0');
      for (char& c : s)
        c = static_cast<char>(random() & 0xFF);
      return s;
    };
    int file_number = 0;
    for (int g = 0; g < 4; ++g) {
      manifest << "group " << components[g] << " " << directories[g] << "\n";
      const int files = 1 + static_cast<int>(random() % 4);
      for (int f = 0; f < files; ++f) {
        std::ostringstream made_name;
        made_name << "F" << ++file_number << "_" << random() % 1000 << ".B" << g;
        const std::string name = made_name.str();
        const size_t sizes[] = {0, 1, 37, 32512, 32513, 70000};
        std::string content = bytes(sizes[random() % 6] + random() % 3);
        WriteFile(dir_ / "src" / name, content);
        if (f == 0) manifest << "  lead " << name << "\n";
        manifest << "  file " << name << " src/" << name << "\n";
        std::string where = g == 0 ? name : std::string(directories[g]) + "/" + name;
        expected.push_back({name, where, content});
      }
    }
    // A documentation group with a UTF-8 text of its own.
    const std::string text =
        "Erste Zeile\n{Über} Größen und Maße\n{7} Kapitel\nÄußerst ~wichtig~\n";
    WriteFile(dir_ / "src" / "guide.txt", text);
    manifest << "group 5 DOCUMENT doc\n  lead GUIDE.SRC\n  file GUIDE.SRC src/guide.txt\n";
    WriteFile(dir_ / "made.manifest", manifest.str());
    return expected;
  }
};

TEST_F(ForeignPackage, InstallsExactlyAndVerifies) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    fs::remove_all(dir_ / "src");
    fs::remove_all(Target());
    std::vector<MadeFile> expected = MakePackage(random);

    std::ostringstream out, err;
    ASSERT_EQ(tools::BinBuild((dir_ / "made.manifest").string(), (dir_ / "qinstall.BIN").string(),
                              out, err),
              0)
        << err.str();
    EXPECT_EQ(tools::BinVerify((dir_ / "qinstall.BIN").string(), out, err), 0) << err.str();

    driver::ResetInstallState();
    driver::Install().executable_path = dir_.string() + "/qinstall";
    RunResult r = Run({{ui::kKeyF2}, EnterTargetAndInstall(), {ui::kKeyEnter}});
    ASSERT_FALSE(r.ended) << (r.screens.empty() ? "" : Dump(r.screens.back()));
    for (const MadeFile& f : expected) {
      EXPECT_TRUE(ReadFile(Target() / f.where) == f.content) << f.where;
    }
    // The documentation source, exported in code page 437 (Ü 0x9A, ö 0x94, ß 0xE1, Ä 0x8E).
    EXPECT_EQ(ReadFile(Target() / "DOCUMENT/GUIDE.DOC"),
              "Gr\x94\xE1"
              "en und Ma\xE1"
              "e\r\n\r\n7 Kapitel\r\n\r\n  \x8E"
              "u\xE1"
              "erst wichtig\r\n");
    EXPECT_EQ(Installed().size(), expected.size() + 2);  // and GUIDE.SRC, GUIDE.DOC

    // qpack's own extraction gives the same tree.
    fs::path again = dir_ / "again";
    fs::remove_all(again);
    EXPECT_EQ(tools::BinExtract((dir_ / "qinstall.BIN").string(), again.string(), out, err), 0)
        << err.str();
    for (const MadeFile& f : expected)
      EXPECT_TRUE(ReadFile(again / f.where) == f.content) << f.where;
    EXPECT_EQ(ReadFile(again / "DOCUMENT/GUIDE.DOC"), ReadFile(Target() / "DOCUMENT/GUIDE.DOC"));
    ui::ResetUserInterface();
  }
}

}  // namespace
}  // namespace install_test
