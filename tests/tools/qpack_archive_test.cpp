// qpack's archive commands l, x and t on the real fixtures and on damaged copies.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/fixture_files.h"
#include "tools/archive/archive_commands.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The path of a real fixture; a missing one ends the test with a message that names it.
std::string Fixture(const std::string& name) {
  return fixture_files::RequirePath(fixture_files::Rar15(name));
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A temporary directory that is also the current directory while it lives, so that a command
// that wrote anything where it should not would leave it here.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qv_qpack_XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  ~TempDir() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      names.push_back(fs::relative(entry.path(), root_).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path root_;
  fs::path previous_;
};

struct CommandRun {
  int code;
  std::string out;
  std::string err;
};

template <typename Command>
CommandRun Call(Command command, std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  int code = command(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(RunListCommand, ShowsEveryHeaderField) {
  CommandRun run = Call(RunListCommand, {Fixture("readme_154_normal.rar")});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("      4198       2068   49%  15      3 509E5E3C 2026-04-25 07:35:44 "
                         "8000      README.md\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("1 entry"), std::string::npos);

  run = Call(RunListCommand, {Fixture("solid.rar")});
  ASSERT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("(solid)"), std::string::npos);
  EXPECT_NE(run.out.find("8010"), std::string::npos);  // second.txt's flags as stored
  EXPECT_NE(run.out.find("2 entries"), std::string::npos);

  run = Call(RunListCommand, {Fixture("BIGLZ.RAR")});
  EXPECT_NE(run.out.find(" 20      5 46CE9077"), std::string::npos) << run.out;
}

TEST(RunListCommand, RefusesWhatIsNotAnArchive) {
  EXPECT_EQ(Call(RunListCommand, {Fixture("FIXTURES.md")}).code, 1);
  EXPECT_EQ(Call(RunListCommand, {fixture_files::Rar15("NO_SUCH.RAR").string()}).code, 1);
  EXPECT_EQ(Call(RunListCommand, {}).code, 2);
}

TEST(RunExtractCommand, CreatesTheDestinationAndReportsEveryEntry) {
  TempDir dir;
  fs::path dest = dir.root() / "new" / "dest";
  CommandRun run =
      Call(RunExtractCommand, {Fixture("audio_dos_names_unpack15.rar"), dest.string()});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("BOATMO~1.WAV: extracted"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("LICENSE.TXT: extracted"), std::string::npos);
  EXPECT_NE(run.out.find("result 0"), std::string::npos);
  EXPECT_EQ(ReadFile(dest / "BOATMO~1.WAV").size(), 56464u);
  EXPECT_EQ(ReadFile(dest / "LICENSE.TXT").size(), 107u);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"new", "new/dest", "new/dest/BOATMO~1.WAV",
                                                     "new/dest/LICENSE.TXT"}));
}

TEST(RunExtractCommand, MaskAndVersion20) {
  TempDir dir;
  CommandRun run =
      Call(RunExtractCommand, {Fixture("audio_dos_names_unpack15.rar"), "out", "*.TXT"});
  ASSERT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("BOATMO~1.WAV: not selected"), std::string::npos) << run.out;
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out", "out/LICENSE.TXT"}));

  // Regression: an entry the engine does not follow was listed as skipped and the command
  // succeeded without its file. It fails now and names the entry and why.
  run = Call(RunExtractCommand, {Fixture("BIGLZ.RAR"), "big"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("BIGLZ.BIN: not followed: version not 15"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("result 2"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("BIGLZ.RAR': BIGLZ.BIN: not followed: version not 15"), std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_empty(dir.root() / "big"));
  run = Call(RunTestCommand, {Fixture("BIGLZ.RAR")});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("BIGLZ.BIN: not followed: version not 15"), std::string::npos) << run.err;
  run = Call(RunExtractCommand, {Fixture("BIGLZ.RAR"), "big", "*.TXT"});
  EXPECT_EQ(run.code, 0) << "left out by the mask: passed over as before";
}

TEST(RunExtractCommand, DamageAndCrcMismatchFailWithTheResultPrinted) {
  TempDir dir;
  Bytes archive = fixture_files::Require(fixture_files::Rar15("stored.rar"));
  archive[archive.size() - 3] ^= 1;  // one stored data byte
  WriteFile("crc.rar", archive);
  CommandRun run = Call(RunExtractCommand, {"crc.rar", "out"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("payload.txt: CRC mismatch (stored C945A8B6, got "), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("result 5"), std::string::npos);

  archive = fixture_files::Require(fixture_files::Rar15("stored.rar"));
  archive.push_back(0);  // a stray byte behind the last block
  WriteFile("stray.rar", archive);
  run = Call(RunExtractCommand, {"stray.rar", "out2"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("result 2"), std::string::npos);
  EXPECT_EQ(Call(RunExtractCommand, {"only-one-arg"}).code, 2);
}

TEST(RunExtractCommand, FilesThatCannotBeCreatedFailTheCommand) {
  TempDir dir;
  fs::create_directories("out/payload.txt");  // a directory where the file would go
  CommandRun run = Call(RunExtractCommand, {Fixture("stored.rar"), "out"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("payload.txt: skipped: cannot create file"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("payload.txt: its file cannot be created in out\n"), std::string::npos)
      << run.err;

  WriteFile("plain", Bytes{1});
  run = Call(RunExtractCommand, {Fixture("stored.rar"), "plain"});  // a file, not a directory
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("cannot create the directory 'plain'"), std::string::npos) << run.err;
}

// Regression: qpack handed the author's paths to the engine as they were, so a path over the
// engine's 80 characters (a deep checkout) was refused and a UTF-8 or backslash name was read the
// installer's way. The engine now gets a short alias of each path.
TEST(RunExtractCommand, LongAndNonAsciiPathsWork) {
  TempDir dir;
  const fs::path deep = dir.root() / std::string(70, 'd') / "Größe\\ünd Ä" / std::string(40, 'e');
  fs::create_directories(deep);
  const fs::path archive = deep / "audio.rar";
  fs::copy_file(Fixture("audio_dos_names_unpack15.rar"), archive);
  const fs::path out = deep / "out dir";

  EXPECT_EQ(Call(RunListCommand, {archive.string()}).code, 0);
  EXPECT_EQ(Call(RunTestCommand, {archive.string()}).code, 0);
  CommandRun run = Call(RunExtractCommand, {archive.string(), out.string()});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadFile(out / "BOATMO~1.WAV").size(), 56464u);
  EXPECT_EQ(ReadFile(out / "LICENSE.TXT").size(), 107u);
  EXPECT_EQ(Call(RunTestCommand, {(deep / "missing.rar").string()}).code, 1);
}

TEST(RunTestCommand, ChecksEveryFixtureAndWritesNothing) {
  for (const char* name :
       {"readme_154_normal.rar", "readme_154_store_solid.rar", "audio_dos_names_unpack15.rar",
        "compressed.rar", "solid.rar", "stored.rar"}) {
    TempDir dir;
    CommandRun run = Call(RunTestCommand, {Fixture(name)});
    EXPECT_EQ(run.code, 0) << name << "\n" << run.out;
    EXPECT_TRUE(dir.Entries().empty()) << name;
  }
  CommandRun run = Call(RunTestCommand, {Fixture("solid.rar")});
  EXPECT_NE(run.out.find("payload.txt: ok\n  second.txt: ok\n"), std::string::npos) << run.out;
}

TEST(RunTestCommand, FailsOnAFlippedPackedByte) {
  TempDir dir;
  Bytes archive = fixture_files::Require(fixture_files::Rar15("readme_154_normal.rar"));
  archive[7 + 13 + 41 + 500] ^= 0x40;
  WriteFile("bad.rar", archive);
  CommandRun run = Call(RunTestCommand, {"bad.rar"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("result 5"), std::string::npos);
  EXPECT_NE(run.out.find("README.md: "), std::string::npos);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"bad.rar"});
}

}  // namespace
}  // namespace tools
